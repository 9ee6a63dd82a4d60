# The stand-in's GObject and Nautilus: menu items and menus that remember what was put in them.
import types


class _GObject:
    pass


GObject = types.SimpleNamespace(GObject=_GObject)


class _MenuItem:
    def __init__(self, name, label, sensitive=True, **ignored):
        self.name = name
        self.label = label
        self.sensitive = sensitive
        self.submenu = None
        self.handlers = []

    def set_submenu(self, menu):
        self.submenu = menu

    def connect(self, signal, callback, *data):
        self.handlers.append((signal, callback, data))

    def activate(self):
        for signal, callback, data in self.handlers:
            if signal == 'activate':
                callback(self, *data)


class _Menu:
    def __init__(self):
        self.items = []

    def append_item(self, item):
        self.items.append(item)


class _MenuProvider:
    pass


Nautilus = types.SimpleNamespace(MenuItem=_MenuItem, Menu=_Menu, MenuProvider=_MenuProvider)
