// Test only, never packaged: unsafe mode lets the tests ask GNOME Shell through
// org.gnome.Shell.Eval where the pointer is and which window has the focus, as no client
// outside the shell could; the modules they use are put where Eval finds them in every
// version. GNOME Shell 42 to 44.
function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
            globalThis.tavrixTest = {
                Main: imports.ui.main, GLib: imports.gi.GLib, Clutter: imports.gi.Clutter,
            };
        },
        disable() {
            global.context.unsafe_mode = false;
            delete globalThis.tavrixTest;
        },
    };
}
