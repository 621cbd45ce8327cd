#!/bin/sh
# Starts the built program; under a virtual X server when no display is available.
set -eu
program="$(dirname "$0")/../build/src/veltora"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
exec xvfb-run -a "$program" "$@"
