#!/bin/sh
# Stand-in for the resident Persian display driver: the terminal shows the glyphs
# itself, so there is nothing to load.
exit 0
