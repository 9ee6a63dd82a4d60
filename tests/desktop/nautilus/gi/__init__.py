# A stand-in for PyGObject, just enough for a Nautilus extension to be loaded and driven by the
# tests without Nautilus.
