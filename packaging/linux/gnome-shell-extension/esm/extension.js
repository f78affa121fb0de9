// GNOME Shell 45 on: follows window-list.js in the installed extension.js. Import
// declarations are hoisted above the class that uses them.
import Gio from 'gi://Gio';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class WindowListExtension extends Extension {
    enable() {
        this._list = new WindowList();
        this._list.enable();
    }

    disable() {
        this._list.disable();
        this._list = null;
    }
}
