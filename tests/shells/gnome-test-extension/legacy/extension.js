// Test only, never packaged: unsafe mode lets the tests ask GNOME Shell through
// org.gnome.Shell.Eval where the pointer is and which window has the focus, as no client
// outside the shell could.
function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
        },
        disable() {
            global.context.unsafe_mode = false;
        },
    };
}
