# Drives the nautilus-python extension that "cmhost integrate" writes, with the stand-in gi
# package beside this file:
#   harness.py EXTENSION menu JSON PATH...     the menu it builds, in cmhost's JSON form without
#                                              the plug-in identifiers, then cmhost's own menu
#                                              (the file JSON, from "cmhost menu --json") alike
#   harness.py EXTENSION activate TITLES PATH... activates the entry at TITLES ("A/B/C") and
#                                              prints the program it starts, as a JSON list
import importlib.util
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


class _Location:
    def __init__(self, path):
        self._path = path

    def get_path(self):
        return self._path


class _File:
    def __init__(self, path):
        self._location = _Location(path)

    def get_location(self):
        return self._location


def _load(path):
    spec = importlib.util.spec_from_file_location('delvetree_extension', path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def _form(item, divider):
    if item.submenu is not None:
        return {'title': item.label, 'submenu': [_form(child, divider) for child in item.submenu.items]}
    if item.label == divider and not item.sensitive:
        return {'title': '-', 'command': 0}
    commands = [data[0] for signal, callback, data in item.handlers if signal == 'activate']
    return {'title': item.label, 'command': commands[0] if commands else None}


def _cmhost_form(entry):
    if 'submenu' in entry:
        return {'title': entry['title'], 'submenu': [_cmhost_form(child) for child in entry['submenu']]}
    return {'title': entry['title'], 'command': entry.get('command')}


def _print(value):
    sys.stdout.write(json.dumps(value, ensure_ascii=False, sort_keys=True) + '\n')


def main():
    extension = _load(sys.argv[1])
    mode = sys.argv[2]
    if mode == 'menu':
        items = extension.DelvetreeMenuProvider().get_file_items([_File(p) for p in sys.argv[4:]])
        _print([_form(item, extension.DIVIDER) for item in items])
        with open(sys.argv[3], encoding='utf-8') as menu:
            _print([_cmhost_form(entry) for entry in json.load(menu)['items']])
    elif mode == 'activate':
        items = extension.DelvetreeMenuProvider().get_file_items([_File(p) for p in sys.argv[4:]])
        for title in sys.argv[3].split('/'):
            item = next(item for item in items if item.label == title)
            items = item.submenu.items if item.submenu is not None else []
        # What the entry starts is recorded, not run.
        started = []
        subprocess.Popen = lambda arguments, **options: started.append(arguments)
        item.activate()
        _print(started)


main()
