// GNOME Shell 42 to 44: follows window-list.js in the installed extension.js.
const {Gio, Meta, Shell} = imports.gi;
const Main = imports.ui.main;

function init() {
    return new WindowList();
}
