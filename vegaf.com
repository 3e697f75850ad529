#!/bin/sh
# Stand-in for the original's resident Persian display driver: the program looks for this
# file in the current directory before it starts and never runs it, since its Persian
# display is built in.
exit 0
