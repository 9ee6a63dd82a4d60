# Delvetree in the file managers: the contextual-menu plug-ins' menu as native menu items, built
# from "cmhost menu --json" for a selection of exactly one folder. Each file manager's extension
# (nautilus.py, nemo.py, caja.py, thunarx.py) hands this module its own item classes.
#
# The file manager's thread never waits for cmhost without a bound. Each folder's menu is kept
# in a small cache; a call answers from it at once and, when the cache has nothing or the tree
# changed, cmhost reads the menu again in a child whose output is read from the main loop. When
# that gives a different menu, the providers emit items-updated, asking the file manager to ask
# again. File monitors on the folders whose listings the menu shows mark a menu stale as soon as
# the tree changes and read it again, so the next call finds the tree as it is. Thunar, which
# has no items-updated, waits a short deadline for a read; past it the entry offers cmhost's
# popup menu, which reads the tree itself.
#
# A submenu shows as many items as a menu's page holds on the screen showing it; its last entry,
# "More…", opens cmhost's popup menu on the rest (the file managers cannot fill a submenu when
# it opens). The file managers build widgets for every item handed over before the menu shows,
# so this also keeps a menu quick whatever the size of the tree. Choosing an entry runs
# "cmhost choose" with the entry's path of titles as well as its command ID, so that cmhost
# opens the folder that the entry showed even when the tree changed after the menu was built,
# or says that it is gone.
# @MARK@
import collections
import ctypes
import json
import os
import queue
import select
import threading
import time

from gi.repository import Gio, GLib

# Every text the user sees, English by default; "cmhost texts" gives them in the user's
# language, asked once per process on the first menu (TextsRead).
TEXTS = {
    'more': 'More\u2026',
    'reading': 'Reading\u2026',
    'divider': '\u2014',
}

# Items per submenu: what fits a menu's page on the monitor, within these bounds.
FEWEST_ITEMS = 5
MOST_ITEMS = 50
# Items handed to the file manager for one menu at most ("More…" and dividers count), shared
# out level by level; past it, submenus hold only "More…". The file managers make widgets for
# every item handed over when the menu is asked for (Nautilus about 0.27 ms each, Nemo about
# 0.1 ms and 20 kB while the menu is the last one shown).
ITEMS_PER_MENU = 300
# How long after a read began Thunar's call waits for it before it offers the popup, in seconds.
THUNAR_DEADLINE = 0.15
# A read that has given no whole output by then is given up and its child killed, in seconds.
READ_LIMIT = 30.0
# A change is read this long after it, together with the changes that follow meanwhile, in
# milliseconds.
SETTLE_MS = 100
# Folders whose menus are kept.
CACHED_FOLDERS = 8

# The bindings that registered their extension in this process. A per-user and a system-wide
# copy of an extension share this module (the first one imported), so only one of them adds
# its entries.
_claimed = set()


def claim(binding):
    """True the first time an extension for this binding asks in this process."""
    if binding in _claimed:
        return False
    _claimed.add(binding)
    return True


def selected_folder(files):
    """The path of the one folder selected, or None for any other selection. The file manager's
    own file information says whether it is a folder, so no call here waits on the file
    system."""
    if files is None or len(files) != 1:
        return None
    info = files[0]
    location = info.get_location()
    path = location.get_path() if location is not None else None
    if path is None:
        return None
    if hasattr(info, 'is_directory'):
        return path if info.is_directory() else None
    return path if os.path.isdir(path) else None


def _titles_options(titles):
    options = []
    for title in titles:
        options += ['--title', title]
    return options


def _start(arguments):
    """Starts a program and forgets it; GIO reaps it when it ends."""
    try:
        Gio.Subprocess.new(arguments, Gio.SubprocessFlags.STDOUT_SILENCE)
    except GLib.Error:
        pass


def choose(cmhost, path, titles, command):
    _start([cmhost, 'choose'] + _titles_options(titles) + [str(command), '--', path])


def show_rest(cmhost, path, titles, first):
    _start([cmhost, 'popup'] + _titles_options(titles) + ['--from', str(first), '--', path])


def show_popup(cmhost, path):
    _start([cmhost, 'popup', '--', path])


def parse_menu(output):
    """The items of cmhost's JSON menu as far as a menu can show them; none when the output is
    not one."""
    try:
        items = json.loads(output.decode('utf-8')).get('items', [])
    except (ValueError, AttributeError):
        return []
    return _shown_part(items) if isinstance(items, list) else []


def _shown_part(entries):
    """The entries that a submenu can show, and one more to tell that there are more: what the
    cache keeps of a menu however big the tree."""
    kept = []
    for entry in entries[:MOST_ITEMS + 1]:
        if isinstance(entry, dict) and isinstance(entry.get('submenu'), list):
            entry = dict(entry, submenu=_shown_part(entry['submenu']))
        kept.append(entry)
    return kept


class Read:
    """One run of "cmhost menu --json" for a folder: its output is gathered from the main loop
    (or, for a deadline, by polling its pipe), and done(items) is called once with the menu,
    or with None when the child could not start or gave no whole output within READ_LIMIT
    (then it is killed). The child is never waited for: GIO reaps it whenever it ends, even
    one stuck in the kernel that ends only when the kernel lets it."""

    def __init__(self, cmhost, path, done):
        self.done = done
        self.began = time.monotonic()
        self.output = bytearray()
        self.finished = False
        self.watch = 0
        self.limit = 0
        try:
            self.process = Gio.Subprocess.new([cmhost, 'menu', '--json', '--', path],
                                              Gio.SubprocessFlags.STDOUT_PIPE |
                                              Gio.SubprocessFlags.STDERR_SILENCE)
        except GLib.Error:
            self.process = None
            GLib.idle_add(self._finish, False)
            return
        self.stream = self.process.get_stdout_pipe()
        self.fd = self.stream.get_fd()
        os.set_blocking(self.fd, False)
        self.watch = GLib.io_add_watch(self.fd, GLib.PRIORITY_DEFAULT,
                                       GLib.IOCondition.IN | GLib.IOCondition.HUP | GLib.IOCondition.ERR,
                                       self._readable)
        self.limit = GLib.timeout_add(int(READ_LIMIT * 1000), self._give_up)

    def _drain(self):
        """Reads what the pipe holds; True at its end."""
        while True:
            try:
                chunk = os.read(self.fd, 65536)
            except BlockingIOError:
                return False
            except OSError:
                return True
            if not chunk:
                return True
            self.output += chunk

    def _readable(self, fd, condition):
        if self._drain():
            self.watch = 0
            self._finish(True)
            return False
        return True

    def wait(self, seconds):
        """Gathers the output for at most that long without running the main loop; True when
        the read is done."""
        deadline = time.monotonic() + seconds
        if self.process is None:
            return self.finished
        pipe = select.poll()
        pipe.register(self.fd, select.POLLIN)
        while not self.finished:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return False
            if pipe.poll(max(1, int(remaining * 1000))) and self._drain():
                self._finish(True)
        return self.finished

    def _give_up(self):
        self.limit = 0
        self.process.force_exit()
        self._finish(False)
        return False

    def _finish(self, whole):
        if self.finished:
            return False
        self.finished = True
        if self.watch:
            GLib.source_remove(self.watch)
            self.watch = 0
        if self.limit:
            GLib.source_remove(self.limit)
            self.limit = 0
        if self.process is not None:
            self.stream.close()
        self.done(parse_menu(bytes(self.output)) if whole else None)
        return False


class TextsRead:
    """The one run of "cmhost texts" in this process: its answer fills TEXTS from the main loop.
    English stands until then, and for good when it fails or gives no answer within
    READ_LIMIT (then it is killed)."""

    def __init__(self, cmhost):
        self.pending = True
        self.limit = 0
        try:
            self.process = Gio.Subprocess.new([cmhost, 'texts'], Gio.SubprocessFlags.STDOUT_PIPE |
                                              Gio.SubprocessFlags.STDERR_SILENCE)
        except GLib.Error:
            self.pending = False
            return
        self.process.communicate_utf8_async(None, None, self._answered)
        self.limit = GLib.timeout_add(int(READ_LIMIT * 1000), self._give_up)

    def _answered(self, process, result):
        global _texts_version
        try:
            _, out, _ = process.communicate_utf8_finish(result)
            texts = json.loads(out) if self.pending and process.get_successful() and out else {}
        except (GLib.Error, ValueError):
            texts = {}
        if isinstance(texts, dict):
            given = {key: text for key, text in texts.items() if key in TEXTS and isinstance(text, str) and text}
            if any(TEXTS[key] != text for key, text in given.items()):
                TEXTS.update(given)
                # Items built with the English texts are made again, and the file managers that
                # were answered are asked to ask again.
                _texts_version += 1
                for cache in _caches.values():
                    cache.updated()
        self._end()

    def _give_up(self):
        self.limit = 0
        self.process.force_exit()
        self._end()
        return False

    def _end(self):
        if self.limit:
            GLib.source_remove(self.limit)
            self.limit = 0
        self.pending = False


_texts_read = None
# Counts the changes of TEXTS, so that items built before one are made again.
_texts_version = 0


def load_texts(cmhost):
    """Asks cmhost for TEXTS in the user's language, the first time only."""
    global _texts_read
    if _texts_read is None:
        _texts_read = TextsRead(cmhost)


def _submenu(entry):
    return entry['submenu'] if isinstance(entry, dict) and isinstance(entry.get('submenu'), list) else None


def allotment(entries, per_submenu, budget):
    """How many entries each submenu of the menu shows (by the id of its list) within the
    budget of items, level by level: the upper levels, which the user sees first, are whole
    before a deeper one gets any. Every item handed over counts: an entry, and the "More…" of
    a list cut short. Each submenu shown has one item paid ahead: its first entry or, when no
    more fit, its "More…"."""
    allotted = {}
    level = [entries] if entries else []
    budget -= len(level)
    while level and budget >= 0:
        below = []
        for listed in level:
            # What showing the first count entries costs beyond the item paid ahead: the
            # entries, a "More…" while some are left out, an item paid ahead for each submenu.
            count, spent, submenus = 0, 0, []
            for entry in listed[:per_submenu]:
                below_entry = _submenu(entry)
                more = 1 if count + 1 < len(listed) else 0
                cost = count + 1 + more + len(submenus) + (below_entry is not None) - 1
                if cost > budget:
                    break
                count, spent = count + 1, cost
                if below_entry is not None:
                    submenus.append(below_entry)
            allotted[id(listed)] = count
            budget -= spent
            below += submenus
        level = below
    return allotted


def shown_folders(path, items, per_submenu, budget):
    """The folders whose listings the shown part of the menu holds: first the selected folder
    (what each top-level submenu lists), then each shown submenu's folder as its tuple of
    titles below it."""
    found = collections.OrderedDict()
    allotted = allotment(items, per_submenu, budget)

    def walk(names, entries):
        for entry in entries[:allotted.get(id(entries), 0)]:
            # A submenu that shows none of its entries lists nothing of its folder.
            if (isinstance(entry, dict) and isinstance(entry.get('submenu'), list)
                    and allotted.get(id(entry['submenu']), 0) > 0):
                below = names + (str(entry.get('title', '')),)
                if below not in found:
                    found[below] = None
                    walk(below, entry['submenu'])

    for entry in items[:allotted.get(id(items), 0)]:
        if isinstance(entry, dict) and isinstance(entry.get('submenu'), list):
            walk((), entry['submenu'])
    return [path] + list(found)


def _watch_limit():
    """Monitors this process may hold: a quarter of the user's inotify watches, at most 4096."""
    try:
        with open('/proc/sys/fs/inotify/max_user_watches') as limits:
            return max(0, min(4096, int(limits.read()) // 4))
    except (OSError, ValueError):
        return 1024


class Watcher:
    """Makes the file monitors for a menu on a thread of its own: finding a folder by its title
    and adding a watch both touch the folder, which on a mount that does not answer would
    block. The monitors deliver their changes on the main loop. A folder whose time of change
    is after the read began changed before its monitor was there: the menu is read again.
    When the thread has been held up by a folder for a second, the folders are more than the
    watches left, or a monitor cannot be made, the menu is unwatched and read again at every
    call."""

    HELD_UP = 1.0
    # The file managers' Python loaders keep the interpreter's lock on their main thread when
    # no Python runs, so a thread of ours runs only when the main thread lets go of it: while
    # requests wait, the main loop does so every few milliseconds.
    LET_GO_MS = 10

    def __init__(self):
        self.requests = queue.Queue()
        self.let_go = 0
        self.pending = 0
        self.since = 0.0  # when the thread last finished a request or got one while idle
        self.thread = None
        self.watches = 0
        self.limit = _watch_limit()

    @property
    def busy(self):
        return self.pending > 0

    def watch(self, entry, folders, since):
        """Starts making the monitors for the folders; False when it cannot now."""
        if self.watches + len(folders) > self.limit:
            return False
        if self.pending and time.monotonic() - self.since > self.HELD_UP:
            return False
        if not self.pending:
            self.since = time.monotonic()
        if not self.let_go:
            self.let_go = GLib.timeout_add(self.LET_GO_MS, self._let_go)
        self.pending += 1
        self.watches += len(folders)
        if self.thread is None:
            self.thread = threading.Thread(target=self._run, name='delvetree-monitors', daemon=True)
            self.thread.start()
        self.requests.put((entry, folders, since, entry.items))
        return True

    def _let_go(self):
        if not self.pending:
            self.let_go = 0
            return False
        time.sleep(0.001)
        return True

    def released(self, count):
        self.watches -= count

    def _run(self):
        while True:
            entry, folders, since, items = self.requests.get()
            monitors = []
            changed = False
            try:
                for path in _folder_paths(folders):
                    monitor = Gio.File.new_for_path(path).monitor_directory(Gio.FileMonitorFlags.WATCH_MOVES, None)
                    monitor.connect('changed', entry.changed)
                    monitors.append(monitor)
                    changed = changed or os.stat(path).st_mtime >= since
            except (GLib.Error, OSError):
                for monitor in monitors:
                    monitor.cancel()
                monitors = None
            GLib.idle_add(self._made, entry, len(folders), monitors, changed, items)

    def _made(self, entry, count, monitors, changed, items):
        self.pending -= 1
        self.since = time.monotonic()
        entry.watched(monitors, count, changed, items is entry.items)
        return False


def _folder_paths(folders):
    """The paths of the folders: the first is a path, each other a tuple of titles below it.
    A title is a display name; a folder whose name is not UTF-8 is found by listing its
    parent."""
    paths = {(): folders[0]}
    for names in folders[1:]:
        parent = paths.get(names[:-1])
        if parent is None:
            continue
        candidate = os.path.join(os.fsdecode(parent), names[-1])
        if not os.path.isdir(candidate):
            candidate = None
            for name in os.listdir(os.fsencode(parent)):
                if GLib.filename_display_name(name) == names[-1]:
                    candidate = os.path.join(os.fsencode(parent), name)
                    break
            if candidate is None or not os.path.isdir(candidate):
                continue
        paths[names] = candidate
    return list(paths.values())


class Entry:
    """One folder's menu in the cache."""

    def __init__(self, cache, path):
        self.cache = cache
        self.path = path
        self.items = None      # the menu last read, None before the first read ends
        self.stale = True      # the tree may have changed since the last read began
        self.read = None       # the read under way
        self.started = 0.0     # when it began, in file-system time
        self.answered = False  # the file manager holds a menu that a read may change
        self.info = None       # the file manager's file information of the folder, asked last
        self.watching = False  # monitors are there or being made for the menu read last
        self.monitors = []
        self.watch_count = 0
        self.settle = 0
        self.generation = 0
        self.last_built = None
        self.calls = 0         # calls answered, for bindings that rename the top-level items

    def ask(self):
        """Starts a read when the menu may be out of date and none is under way; the read."""
        if (self.stale or not self.watching) and self.read is None:
            self.stale = False
            self.generation += 1
            generation = self.generation
            # File-system times come from a coarser clock: a little earlier is on the safe side.
            self.started = time.time() - 0.02
            self.read = Read(self.cache.cmhost, self.path, lambda items: self._read(generation, items))
        return self.read

    def _read(self, generation, items):
        self.read = None
        if generation != self.generation:
            return
        if items is None:
            # Nothing came: the menu stays as it was and the next call tries again.
            self.stale = True
            return
        changed = items != self.items
        # An equal menu keeps the one read before, whose items are handed over again.
        if changed:
            self.items = items
        self.cache.learn_titles(items)
        if changed or not self.watching:
            folders = shown_folders(self.path, items, self.cache.per_submenu(),
                                    self.cache.binding.items_per_menu)
            # The monitors of the menu before keep watching until the new ones are there.
            self.watching = self.cache.watcher.watch(self, folders, self.started)
            if not self.watching:
                self._release()
        if self.stale:
            self.ask()
        if changed and self.answered:
            self.answered = False
            self.cache.updated()
            if self.info is not None:
                self.cache.binding.folder_changed(self.info, self.generation)

    def built(self, binding):
        """The file manager's items for the menu as read last. The items of the menu before are
        handed over again while it is unchanged: the bindings keep every item handed over
        alive, so new ones at every call would add up. The menu they were built from is kept
        with them and compared by identity: an id alone could be a later menu's at the same
        address. Where the binding renames the top-level items, calls alternate between the
        items and their twins."""
        per_submenu = self.cache.per_submenu()
        key = (per_submenu, tuple(self.cache.top_titles), _texts_version)
        if self.last_built is None or self.last_built[0] is not self.items or self.last_built[1] != key:
            builder = _Builder(binding, self.cache.cmhost, self.path, per_submenu)
            if self.items is None:
                made = builder.reading(self.cache.top_titles)
            else:
                made = builder.menu(self.items, binding.name + '::item')
            twins = [binding.twin(item) for item in made] if binding.renames_top_items else made
            self.last_built = (self.items, key, made, twins)
        self.calls += 1
        return list(self.last_built[2 + self.calls % 2])

    def watched(self, monitors, count, changed, current):
        """The monitors are made: changed when a folder changed before its monitor was there,
        current when they are for the menu read last. Monitors for a menu read before watch
        until the next read, which makes them anew."""
        if monitors is None or self.cache.entries.get(self.path) is not self:
            for monitor in monitors or []:
                monitor.cancel()
            self.cache.watcher.released(count)
            self._release()
            return
        self._release()
        self.monitors = monitors
        self.watch_count = count
        self.watching = current
        if changed:
            self.changed()

    def changed(self, monitor=None, child=None, other=None, event=None):
        if event in (Gio.FileMonitorEvent.ATTRIBUTE_CHANGED, Gio.FileMonitorEvent.PRE_UNMOUNT):
            return
        self.stale = True
        if self.settle == 0:
            self.settle = GLib.timeout_add(SETTLE_MS, self._settled)

    def _settled(self):
        self.settle = 0
        if self.cache.entries.get(self.path) is self:
            self.ask()
        return False

    def _release(self):
        for monitor in self.monitors:
            monitor.cancel()
        self.cache.watcher.released(self.watch_count)
        self.monitors = []
        self.watch_count = 0
        self.watching = False

    def drop(self):
        self._release()
        if self.settle:
            GLib.source_remove(self.settle)
            self.settle = 0
        self.generation += 1


class Cache:
    """The menus of the folders asked for last, for one file manager's binding."""

    def __init__(self, binding, cmhost):
        self.binding = binding
        self.cmhost = cmhost
        self.entries = collections.OrderedDict()
        self.providers = []
        self.watcher = Watcher()
        self.top_titles = []
        self.title_read = None

    def entry(self, path):
        entry = self.entries.get(path)
        if entry is None:
            entry = self.entries[path] = Entry(self, path)
            while len(self.entries) > CACHED_FOLDERS:
                self.entries.popitem(last=False)[1].drop()
        self.entries.move_to_end(path)
        return entry

    def per_submenu(self):
        return items_per_submenu(self.binding)

    def learn_titles(self, items):
        """Keeps the titles of the plug-ins' top-level submenus, for an entry being read."""
        titles = [str(item.get('title', '')) for item in items or []
                  if isinstance(item, dict) and isinstance(item.get('submenu'), list)]
        if titles:
            self.top_titles = titles

    def read_titles(self, path):
        """Reads a folder's menu once for its titles alone, unless they are known or being read."""
        if self.top_titles or self.title_read is not None:
            return

        def done(items):
            self.title_read = None
            self.learn_titles(items)

        self.title_read = Read(self.cmhost, path, done)

    def updated(self):
        for provider in self.providers:
            self.binding.items_updated(provider)

    def reading(self):
        return self.watcher.busy or self.title_read is not None or any(
            entry.read is not None or entry.settle != 0 for entry in self.entries.values())


_caches = {}


def items_per_submenu(binding):
    """What a submenu page holds on the monitor that shows it: the monitor's work area height
    in the toolkit's pixels (which count the scale already), less the menu's frame, over the
    height of a row, less the rows that are not items; 25 where the toolkit cannot say."""
    height = _workarea_height()
    if height is None:
        return 25
    rows = (height - binding.menu_frame) // binding.row_height - binding.extra_rows
    return max(FEWEST_ITEMS, min(MOST_ITEMS, rows))


class _Rectangle(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int)]


# The file manager's GTK once found: its functions are looked up and typed once per process.
_gtk = None


def _toolkit():
    """The GTK the file manager runs, called through the library it has loaded (the bindings
    do not bring GTK's typelibs along); None when there is none."""
    global _gtk
    if _gtk is not None:
        return _gtk
    process = ctypes.CDLL(None)
    try:
        version = process.gtk_get_major_version
    except AttributeError:
        return None
    version.restype = ctypes.c_uint
    for name, result in (('gdk_display_get_default', ctypes.c_void_p),
                         ('gdk_display_get_default_seat', ctypes.c_void_p),
                         ('gdk_seat_get_pointer', ctypes.c_void_p),
                         ('gdk_display_get_monitor_at_point', ctypes.c_void_p),
                         ('gdk_display_get_monitors', ctypes.c_void_p),
                         ('g_list_model_get_n_items', ctypes.c_uint),
                         ('g_list_model_get_item', ctypes.c_void_p),
                         ('gdk_x11_monitor_get_type', ctypes.c_size_t),
                         ('g_type_check_instance_is_a', ctypes.c_int)):
        if hasattr(process, name):
            getattr(process, name).restype = result
    _gtk = process
    return process


def _workarea_height():
    """The height of the work area of the monitor under the pointer (GTK 3), or the lowest of
    the monitors' (GTK 4, which tells no pointer position without a window); GTK 4 has work
    areas on X11 only, elsewhere the monitor's height stands for it."""
    try:
        gtk = _toolkit()
        if gtk is None:
            return None
        display = gtk.gdk_display_get_default()
        if not display:
            return None
        area = _Rectangle()
        if gtk.gtk_get_major_version() == 3:
            seat = gtk.gdk_display_get_default_seat(ctypes.c_void_p(display))
            pointer = gtk.gdk_seat_get_pointer(ctypes.c_void_p(seat)) if seat else None
            x, y = ctypes.c_int(0), ctypes.c_int(0)
            if pointer:
                gtk.gdk_device_get_position(ctypes.c_void_p(pointer), None, ctypes.byref(x), ctypes.byref(y))
            monitor = gtk.gdk_display_get_monitor_at_point(ctypes.c_void_p(display), x, y)
            if not monitor:
                return None
            gtk.gdk_monitor_get_workarea(ctypes.c_void_p(monitor), ctypes.byref(area))
            return area.height
        monitors = gtk.gdk_display_get_monitors(ctypes.c_void_p(display))
        x11 = gtk.gdk_x11_monitor_get_type() if hasattr(gtk, 'gdk_x11_monitor_get_type') else 0
        heights = []
        for number in range(gtk.g_list_model_get_n_items(ctypes.c_void_p(monitors))):
            monitor = ctypes.c_void_p(gtk.g_list_model_get_item(ctypes.c_void_p(monitors), number))
            if x11 and gtk.g_type_check_instance_is_a(monitor, ctypes.c_size_t(x11)):
                gtk.gdk_x11_monitor_get_workarea(monitor, ctypes.byref(area))
            else:
                gtk.gdk_monitor_get_geometry(monitor, ctypes.byref(area))
            heights.append(area.height)
            gtk.g_object_unref(monitor)
        return min(heights) if heights else None
    except (OSError, AttributeError, ctypes.ArgumentError):
        return None


class Binding:
    """What a file manager's extension supplies. The defaults fit Caja (GTK 3)."""

    # The prefix of item names; names are unique within one menu.
    name = 'Delvetree'
    # Labels are mnemonic in the file managers: an underscore marks the access key.
    mnemonic_labels = True
    # GTK 4 names the pages of a menu by their labels: submenu labels must be unique.
    unique_submenu_labels = False
    # The icon of a folder entry; None where the toolkit shows no icons.
    folder_icon = 'folder'
    # A menu row's height and the menu's frame in the toolkit's pixels, and the rows of a
    # submenu page that are not items (the "More…" entry; a header in GTK 4).
    row_height = 26
    menu_frame = 40
    extra_rows = 1
    # Whether successive calls hand over the top-level submenus under alternating names (see
    # twin).
    renames_top_items = False
    # Whether the file manager asks for the items when the selection changes rather than when
    # its menu opens (see folder_changed).
    asks_at_selection = True

    @property
    def items_per_menu(self):
        """The file manager makes widgets for every item handed over before its menu shows."""
        return ITEMS_PER_MENU

    def __init__(self, module):
        self.module = module

    def item(self, name, label, icon, sensitive=True):
        options = {'name': name, 'label': label, 'sensitive': sensitive}
        if icon is not None:
            options['icon'] = icon
        return self.module.MenuItem(**options)

    def divider(self, name):
        """A divider where the binding has no separator item: a greyed dash, which GTK's
        menus leave out of keyboard moves and never activate. None leaves it out."""
        return self.item(name, TEXTS['divider'], None, sensitive=False)

    def twin(self, item):
        """An item like a top-level one, under another name, holding the same submenu; an item
        without a submenu stands for itself. Nemo makes its menu's widgets through a
        GtkUIManager, which keeps the widgets of items whose path of names is unchanged and
        then connects Nemo's handlers to them once more at every menu: they added up to about
        0.6 kB per item and menu. A top-level name that differs from the last call's makes the
        whole path new, so the widgets are made afresh and the old ones go. The items below
        keep their names: Nemo asks again when an entry is chosen and runs it only if its name
        is still among the items."""
        submenu = item.get_property('menu')
        if submenu is None:
            return item
        options = {'name': item.get_property('name') + '~', 'label': item.get_property('label'),
                   'sensitive': item.get_property('sensitive')}
        if item.get_property('icon') is not None:
            options['icon'] = item.get_property('icon')
        twin = self.module.MenuItem(**options)
        twin.set_submenu(submenu)
        return twin

    def set_submenu(self, item, children):
        submenu = self.module.Menu()
        for child in children:
            submenu.append_item(child)
        item.set_submenu(submenu)

    def items_updated(self, provider):
        provider.emit('items-updated')

    def folder_changed(self, info, generation):
        """Has the file manager ask again for the items of the folder it asked for, if it
        would not. Nautilus and Caja ask when the selection changes, not when a menu opens, and
        not after items-updated either; but a change of an extension attribute of a selected
        file is one of the selection's, so they ask again at once. The attribute is ours and
        shown nowhere."""
        if self.asks_at_selection:
            info.add_string_attribute('delvetree-menu', str(generation))


class _Builder:
    def __init__(self, binding, cmhost, path, per_submenu):
        self.binding = binding
        self.cmhost = cmhost
        self.path = path
        self.per_submenu = per_submenu
        self.submenu_labels = {}
        self.allotted = {}

    def label(self, title, submenu):
        if self.binding.mnemonic_labels:
            title = title.replace('_', '__')
        if submenu and self.binding.unique_submenu_labels:
            # Invisible marks keep repeated titles apart, and ours apart from the file manager's.
            count = self.submenu_labels.get(title, 0) + 1
            self.submenu_labels[title] = count
            title += '\u200b' * count
        return title

    def menu(self, entries, name):
        self.allotted = allotment(entries, self.per_submenu, self.binding.items_per_menu)
        return self.items(entries, [], name)

    def items(self, entries, titles, name):
        items = []
        shown = entries[:self.allotted.get(id(entries), 0)]
        for number, entry in enumerate(shown):
            if not isinstance(entry, dict):
                continue
            item_name = '%s-%d' % (name, number)
            title = str(entry.get('title', ''))
            command = entry.get('command', 0)
            if isinstance(entry.get('submenu'), list):
                item = self.binding.item(item_name, self.label(title, True), self.binding.folder_icon)
                self.binding.set_submenu(item, self.items(entry['submenu'], titles + [title], item_name))
            elif title == '-' and command == 0:
                item = self.binding.divider(item_name)
                if item is None:
                    continue
            elif isinstance(command, int) and command != 0:
                item = self.binding.item(item_name, self.label(title, False), self.binding.folder_icon)
                item.connect('activate', self.chosen, titles + [title], command)
            else:
                item = self.binding.item(item_name, self.label(title, False), None, sensitive=False)
            items.append(item)
        if len(entries) > len(shown):
            item = self.binding.item('%s-more' % name, TEXTS['more'], None)
            item.connect('activate', self.more, titles, len(shown))
            items.append(item)
        return items

    def reading(self, titles):
        """While the menu is read: the top-level entries the plug-ins gave last, each with one
        entry that shows cmhost's popup menu (which reads the tree itself), or that entry
        alone."""
        name = self.binding.name + '::reading'
        entry = self.binding.item(name, TEXTS['reading'], None)
        entry.connect('activate', self.popup)
        if not titles:
            return [entry]
        items = []
        for number, title in enumerate(titles):
            item = self.binding.item('%s-%d' % (name, number), self.label(title, True), self.binding.folder_icon)
            child = self.binding.item('%s-%d-0' % (name, number), TEXTS['reading'], None)
            child.connect('activate', self.popup)
            self.binding.set_submenu(item, [child])
            items.append(item)
        return items

    def chosen(self, item, titles, command):
        choose(self.cmhost, self.path, titles, command)

    def more(self, item, titles, first):
        show_rest(self.cmhost, self.path, titles, first)

    def popup(self, item):
        show_popup(self.cmhost, self.path)


def _cache(binding, cmhost, provider):
    key = (type(binding), cmhost)
    cache = _caches.get(key)
    if cache is None:
        cache = _caches[key] = Cache(binding, cmhost)
    cache.binding = binding
    if provider is not None and provider not in cache.providers:
        cache.providers.append(provider)
    return cache


def background_items(binding, cmhost, folder, provider=None):
    """No items for the background of a folder's window; but until a menu was read in this
    process, the shown folder's is read once, so that an entry being read has the plug-ins'
    titles."""
    cache = _cache(binding, cmhost, provider)
    location = folder.get_location() if folder is not None else None
    path = location.get_path() if location is not None else None
    if path is not None and not any(entry.read for entry in cache.entries.values()):
        cache.read_titles(path)
    return []


def items_for(binding, cmhost, files, provider=None, deadline=0.0):
    """The file manager's items for the selection: the plug-ins' menu for exactly one folder,
    as the cache has it; with a deadline, the call waits for a read under way until that long
    after it began."""
    path = selected_folder(files)
    if path is None:
        return []
    load_texts(cmhost)
    cache = _cache(binding, cmhost, provider)
    entry = cache.entry(path)
    read = entry.ask()
    if read is not None and deadline > 0:
        # The deadline counts from the start of the read: a read that hangs holds up one call.
        read.wait(read.began + deadline - time.monotonic())
    entry.answered = True
    entry.info = files[0]
    return entry.built(binding)


def reading():
    """True while a read (the texts' too), a change waiting to be read or the making of
    monitors is under way in this process."""
    return ((_texts_read is not None and _texts_read.pending) or
            any(cache.reading() for cache in _caches.values()))
