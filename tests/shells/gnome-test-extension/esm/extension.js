// Test only, never packaged: unsafe mode lets the tests ask GNOME Shell through
// org.gnome.Shell.Eval where the pointer is and which window has the focus, as no client
// outside the shell could; the modules they use are put where Eval finds them in every
// version. GNOME Shell 45 on.
import Clutter from 'gi://Clutter';
import GLib from 'gi://GLib';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class TestEvalExtension extends Extension {
    enable() {
        global.context.unsafe_mode = true;
        globalThis.tavrixTest = {Main, GLib, Clutter};
    }

    disable() {
        global.context.unsafe_mode = false;
        delete globalThis.tavrixTest;
    }
}
