#!/bin/sh
# Runs one test command with a fresh, private HOME and XDG folders, removed afterwards, so that
# no test ever reads or writes the real user's settings or presets.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nembra-test.XXXXXX") || exit 1
mkdir -p "$scratch/home/Documents" "$scratch/config" "$scratch/data" "$scratch/cache"
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    XDG_CACHE_HOME="$scratch/cache" XDG_DOCUMENTS_DIR="$scratch/home/Documents" "$@"
status=$?
rm -rf "$scratch"
exit $status
