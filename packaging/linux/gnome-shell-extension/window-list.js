// GNOME Shell lists its windows to nobody outside it. This exports list, activate and close,
// and nothing else, on the shell's own connection to the session bus, under its own name
// org.gnome.Shell. The package's extension.js is this file followed by the part for the
// release's GNOME Shell: legacy/ (42 to 44, imports.*) or esm/ (45 on, ES modules), which
// brings Gio, Meta, Shell and Main in.
const PATH = '/org/tavrix/Server/WindowList';
const INTERFACE = `<node>
  <interface name="org.tavrix.Server.WindowList">
    <method name="List">
      <arg type="a(ssssbb)" direction="out" name="windows"/>
    </method>
    <method name="Activate">
      <arg type="s" direction="in" name="id"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="Close">
      <arg type="s" direction="in" name="id"/>
      <arg type="b" direction="out" name="found"/>
    </method>
  </interface>
</node>`;

class WindowList {
    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, PATH);
    }

    disable() {
        this._object.unexport();
        this._object = null;
    }

    // The windows Alt+Tab offers, of every workspace, most recently used first.
    _windows() {
        return global.display.get_tab_list(Meta.TabList.NORMAL, null);
    }

    _find(id) {
        return this._windows().find(w => String(w.get_id()) === id) ?? null;
    }

    // (id, title, wm_class or app_id, desktop file path or id, focused, minimized)
    List() {
        const tracker = Shell.WindowTracker.get_default();
        const focus = global.display.focus_window;
        return this._windows().map(w => {
            const app = tracker.get_window_app(w);
            const info = app ? app.get_app_info() : null;
            const file = info ? info.get_filename() || app.get_id() || '' : '';
            return [String(w.get_id()), w.get_title() || '', w.get_wm_class() || '', file,
                w === focus, w.minimized];
        });
    }

    Activate(id) {
        const window = this._find(id);
        if (window)
            Main.activateWindow(window);
        return window !== null;
    }

    Close(id) {
        const window = this._find(id);
        if (window)
            window.delete(global.get_current_time());
        return window !== null;
    }
}
