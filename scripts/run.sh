#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it.
#   scripts/run.sh                  the client against a local development lobby;
#                                   the lobby keeps running after the client
#                                   closes, until Ctrl-C
#   scripts/run.sh --another        one more client against the newest development
#                                   lobby that a scripts/run.sh keeps running (run
#                                   it in another terminal, as often as you like)
#   scripts/run.sh --release DIR    the same as the first, with DIR offered as a
#                                   newer release: the client hands over to the
#                                   updater, which installs DIR and starts the
#                                   client again
#   scripts/run.sh --alone          the client on its own, from the build folder:
#                                   it asks the web host that the qx.ini there
#                                   names, else the compiled-in public one
# Every client started here gets a temporary program folder of its own (the
# skins, and the lobby's web host and packs). Ctrl-C (or a closed terminal)
# ends every process the run started, the client the updater started again
# included; the folder then goes, unless it holds game files that a later
# start of a client must put back: it is kept, the run says where and lists
# it in kept-client-folders in the build folder, and later runs remind of it.
# Without WINEPREFIX, and with Wine installed, the client plays the stand-in
# game (scripts/standin-game.sh), in a prefix of its own under
# build/standin-game that is made once (Ctrl-C stops the making; the next run
# finishes it); a prefix whose originals wait in a kept folder is passed by.
# ZORBEL_RUN_BUILD names another build folder (default build/release);
# ZORBEL_RUN_NO_BUILD=1 uses it as it is, without installing or building.
set -euo pipefail
# Folders on the command line are taken from where the user stands.
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
alone=""
another=""
release=""
while (($#)); do
  case "$1" in
    --alone) alone=1 ;;
    --another) another=1 ;;
    --release)
      [[ $# -ge 2 ]] || { echo "scripts/run.sh: --release needs a folder" >&2; exit 2; }
      dir=$2
      [[ "$dir" == /* ]] || dir="$here/$dir"
      [[ -d "$dir" ]] || { echo "scripts/run.sh: --release needs a folder; $2 is none" >&2; exit 2; }
      release=$(realpath "$dir"); shift ;;
    *) echo "usage: scripts/run.sh [--alone | --another | --release DIR]" >&2; exit 2 ;;
  esac
  shift
done
build=${ZORBEL_RUN_BUILD:-build/release}
[[ "$build" == /* ]] || build="$root/$build"
devlobby="$build/tools/devlobby/devlobby"
# Each run's lobby leaves a marker here, named by the lobby's process id and
# holding the lobby's folder, so that any number of runs side by side can be
# found while their lobbies run.
lobbies="$build/devlobby-lobbies"
# Client folders kept by runs that ended, one a line.
kept_list="$build/kept-client-folders"
# The stand-in game's prefixes: one per client that runs at the same time,
# since each client installs packs into, and restores, its own game folder.
standins=${ZORBEL_RUN_STANDINS:-$root/build/standin-game}
# How long a lobby may take to get ready (a large release takes a while to pack).
ready_bound=600
# How long the processes of this run get to end after SIGTERM (a client puts
# the game's files back first) before they are killed.
end_grace=${ZORBEL_RUN_END_GRACE:-15}
# Every process this run starts carries this variable, and so does whatever
# those start in turn (the updater, the client it starts again, the game):
# that is how the run finds them, even in a session of their own.
tag="$$.$(date +%s%N).$RANDOM"

folders=()   # temporary folders of this run
homes=()     # the client folders among them
lobby=""
preparing=""  # the stand-in prefix being prepared, while it is
# Output that cannot end the run: a closed terminal makes every write fail.
say() { echo "$@" >&2 2>/dev/null || true; }
tell() { echo "$@" 2>/dev/null || true; }

# Process ids of the processes of this run.
tagged() {
  grep -lzxF -- "ZORBEL_RUN_TAG=$tag" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}

# Process ids of the processes whose program or working folder lies in $1.
running_in() {
  find /proc/[0-9]*/cwd /proc/[0-9]*/exe -maxdepth 0 -printf '%p\t%l\n' 2>/dev/null \
    | awk -F'\t' -v d="$1/" 'index($2 "/", d) == 1 { split($1, p, "/"); print p[3] }' | sort -u || true
}

# What in client folder $1 a later start of a client must put back.
pending_in() {
  local f what=()
  for f in backup modbackup palbackup; do
    [[ -d "$1/$f" && -n "$(ls -A "$1/$f" 2>/dev/null)" ]] && what+=("$f/")
  done
  for f in pal.dat update-journal.txt; do
    [[ -e "$1/$f" ]] && what+=("$f")
  done
  echo "${what[*]}"
}

# Ends every process of this run: SIGTERM once each, SIGKILL for those left
# after the grace; false when some are left even then.
end_started() {
  local deadline=$((SECONDS + end_grace)) signal=TERM sent=" " p pids told=""
  while :; do
    pids=$(tagged)
    [[ -z "$pids" ]] && return 0
    if [[ -z "$told" ]]; then
      say "Ending the processes this run started ..."
      told=1
    fi
    ((SECONDS >= deadline)) && signal=KILL
    for p in $pids; do
      if [[ $signal == KILL || "$sent" != *" $p "* ]]; then
        kill -s $signal "$p" 2>/dev/null || true
        sent+="$p "
      fi
    done
    ((SECONDS >= deadline + 5)) && return 1
    sleep 0.2
  done
}

# The command that starts a client on the kept folder $1.
restart_hint() {
  local program="$build/Zorbel1"
  [[ -x "$1/Zorbel1" ]] && program="$1/Zorbel1"
  echo "ZORBEL_HOME=$1${WINEPREFIX:+ WINEPREFIX=$WINEPREFIX} $program"
}

# Notes a folder left behind in the list later runs remind of.
list_kept() {
  mkdir -p "$build" 2>/dev/null && printf '%s\t%s\n' "$1" "$(restart_hint "$1")" >>"$kept_list" 2>/dev/null
}

keep_home() {
  local home=$1 why=$2
  say "scripts/run.sh: kept the client folder $home: $why."
  say "  A client started on it puts the game's files back once past its version check (its"
  say "  lobby is gone: answer OK to the boxes that say so), then close it and remove the folder:"
  say "    $(restart_hint "$home")"
  list_kept "$home"
  # No new client takes the stand-in game whose originals wait in this folder.
  if [[ -n "${standin:-}" ]]; then echo "$home" >"$standin/kept-by" 2>/dev/null; fi
  return 0
}

# Runs once, on every way out, with the signals ignored (a closed terminal
# sends SIGHUP more than once, a second Ctrl-C may follow; the ending is
# bounded anyway). Each trap below ignores them as its first step: an exit
# taken by a signal while this runs would end the shell half way through it,
# leaving a folder behind with no word about it.
cleanup() {
  set +e
  trap '' INT TERM HUP PIPE
  end_started || say "scripts/run.sh: processes of this run still run after SIGKILL: $(tagged | tr '\n' ' ')"
  if [[ -n "$preparing" ]]; then
    say "scripts/run.sh: stopped preparing the stand-in game; $preparing is left half made" \
      "(the next run finishes it)."
  fi
  if [[ -n "$lobby" ]]; then
    kill "$lobby" 2>/dev/null
    wait "$lobby" 2>/dev/null
    rm -f "$lobbies/$lobby"
  fi
  local f busy pending
  for f in "${folders[@]}"; do
    [[ -e "$f" ]] || continue
    busy=$(running_in "$f" | tr '\n' ' ')
    pending=""
    [[ " ${homes[*]} " == *" $f "* ]] && pending=$(pending_in "$f")
    if [[ -n "$busy" ]]; then
      keep_home "$f" "processes still run from it (${busy% })"
    elif [[ -n "$pending" ]]; then
      keep_home "$f" "it holds the game's originals, to be put back ($pending)"
    else
      rm -rf "$f" 2>/dev/null
      if [[ -e "$f" ]]; then
        say "scripts/run.sh: could not remove $f whole; nothing in it is to be put back: remove it by hand."
        list_kept "$f"
      fi
    fi
  done
  return 0
}
trap 'trap "" INT TERM HUP PIPE; cleanup' EXIT
trap 'trap "" INT TERM HUP PIPE; exit 130' INT
trap 'trap "" INT TERM HUP PIPE; exit 143' TERM
trap 'trap "" INT TERM HUP PIPE; exit 129' HUP

# A temporary folder in $made: listed before it is made, so that no signal
# can come between its making and the clean-up's knowing of it.
new_folder() {
  made="${TMPDIR:-/tmp}/zorbel-$1.$tag.${#folders[@]}"
  folders+=("$made")
  mkdir -m 700 "$made"
}

# A program folder for one client in $home: the skins, the qx.ini of the
# lobby in folder $1 (its web host, no one's saved login) and its packs.
client_home() {
  new_folder home
  home=$made
  homes+=("$home")
  cp -r "$build/skins" "$home/"
  cp "$1/qx.ini" "$home/"
  local packs
  for packs in mappacks modpacks; do
    if [[ -d "$1/$packs" ]]; then cp -r "$1/$packs" "$home/"; fi
  done
}

# The folder of the newest lobby that still runs, in $lobby_folder; markers
# of lobbies that have ended go.
find_lobby() {
  local marker folder
  lobby_folder=""
  [[ -d "$lobbies" ]] || return 1
  for marker in $(ls -t "$lobbies"); do
    folder=$(cat "$lobbies/$marker" 2>/dev/null || true)
    if [[ "$(cat "/proc/$marker/comm" 2>/dev/null)" == devlobby && -f "$folder/qx.ini" ]]; then
      lobby_folder=$folder
      return 0
    fi
    rm -f "$lobbies/$marker"
  done
  return 1
}

# Folders earlier runs left that are still there.
remind_kept() {
  [[ -f "$kept_list" ]] || return 0
  local f hint still=()
  while IFS=$'\t' read -r f hint; do
    [[ -n "$f" && -d "$f" ]] && still+=("$f"$'\t'"$hint")
  done <"$kept_list"
  if ((${#still[@]})); then
    printf '%s\n' "${still[@]}" >"$kept_list"
    for f in "${still[@]}"; do
      hint=${f#*$'\t'}
      f=${f%%$'\t'*}
      if [[ -n "$(pending_in "$f")" ]]; then
        say "scripts/run.sh: an earlier run kept $f; it still holds game files to put back:"
        say "    $hint"
      else
        say "scripts/run.sh: an earlier run left $f; nothing in it is to be put back: remove it."
      fi
    done
  else
    rm -f "$kept_list"
  fi
}

# Without WINEPREFIX, a stand-in game prefix that no running client uses, in
# $standin, made on first use; the client is pointed at it.
standin=""
use_standin() {
  [[ -z "${WINEPREFIX:-}" ]] || return 0
  if ! command -v wine >/dev/null; then
    say "scripts/run.sh: Wine is not installed, so the client finds no game: hosting, joining and launching need one."
    return 0
  fi
  local n p kept
  mkdir -p "$standins"
  for n in 1 2 3 4 5 6 7 8; do
    p="$standins/$n"
    kept=$(cat "$p/kept-by" 2>/dev/null || true)
    if [[ -n "$kept" && -d "$kept" ]]; then
      say "scripts/run.sh: skipped the stand-in game in $p: the kept client folder $kept holds its game files to put back."
      continue
    fi
    # Held while this run (and whatever it started) lives.
    exec {standin_lock}>"$standins/$n.lock"
    if flock -n "$standin_lock"; then
      standin=$p
      break
    fi
    exec {standin_lock}>&-
  done
  if [[ -z "$standin" ]]; then
    say "scripts/run.sh: every stand-in game under $standins is in use or waits for a kept folder; the client finds no game."
    return 0
  fi
  rm -f "$standin/kept-by"
  if [[ ! -f "$standin/standin-ready" ]]; then
    say "Preparing the stand-in game in $standin (once; it takes a minute) ..."
    # In the background and tagged: Ctrl-C stops it at once, and the clean-up
    # ends it with Wine's processes.
    preparing=$standin
    ZORBEL_RUN_TAG=$tag bash scripts/standin-game.sh "$standin" >"$standins/$n.log" 2>&1 &
    if ! wait $!; then
      preparing=""
      say "scripts/run.sh: the stand-in game could not be prepared (see $standins/$n.log); the client finds no game."
      standin=""
      return 0
    fi
    preparing=""
  fi
  export WINEPREFIX=$standin
  say "The game is the stand-in in $standin/drive_c/Games/Populous (WINEPREFIX=... names a real one)."
}

# Starts the client $1 on folder $home and waits for it.
run_client() {
  ZORBEL_RUN_TAG=$tag ZORBEL_HOME="$home" "$1" &
  wait $! || true
}

if [[ -n "$another" ]]; then
  if ! find_lobby; then
    say "scripts/run.sh --another: no development lobby is running; start one with scripts/run.sh"
    exit 1
  fi
  remind_kept
  use_standin
  client_home "$lobby_folder"
  run_client "$build/Zorbel1"
  # An updater the client started, or the client it starts again, still runs
  # from the folder: the run ends when they do.
  while [[ -n "$(tagged)" ]]; do sleep 0.5; done
  exit 0
fi

if [[ -z "${ZORBEL_RUN_NO_BUILD:-}" ]]; then
  bash scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZORBEL_TESTS=OFF -DZORBEL_BENCH=OFF >/dev/null
  cmake --build "$build"
fi
if [[ -n "$alone" ]]; then
  exec "$build/Zorbel1"
fi
if [[ ! -x "$devlobby" ]]; then
  say "scripts/run.sh: $devlobby is missing; scripts/run.sh --alone starts the client without it"
  exit 1
fi
remind_kept

new_folder lobby
lobby_home=$made
lobby_args=(--home "$lobby_home")
[[ -n "$release" ]] && lobby_args+=(--release "$release")
# Tagged as well: a signal before its id is known still ends it.
ZORBEL_RUN_TAG=$tag "$devlobby" "${lobby_args[@]}" &
lobby=$!
# Made while the lobby gets ready; the lobby does not hold the prefix.
use_standin
# devlobby writes its qx.ini last, once it listens and its packs (and the
# release it offers) are ready: no client starts before that.
waited=0
while [[ ! -f "$lobby_home/qx.ini" ]]; do
  if ! kill -0 "$lobby" 2>/dev/null; then
    status=0
    wait "$lobby" || status=$?
    lobby=""
    say "scripts/run.sh: the development lobby ended (exit status $status) before it was ready; no client is started"
    exit 1
  fi
  if ((waited >= ready_bound * 10)); then
    say "scripts/run.sh: the development lobby is not ready after $ready_bound seconds; no client is started"
    exit 1
  fi
  if ((waited == 20)); then
    tell "Waiting for the development lobby to get ready$([[ -n "$release" ]] && echo " (it packs the release in $release)")..."
  elif ((waited > 20 && waited % 300 == 0)); then
    tell "Still waiting for the development lobby ($((waited / 10)) s)..."
  fi
  sleep 0.1
  waited=$((waited + 1))
done
mkdir -p "$lobbies"
echo "$lobby_home" >"$lobbies/.$lobby.new"
mv "$lobbies/.$lobby.new" "$lobbies/$lobby"

client_home "$lobby_home"
client="$build/Zorbel1"
if [[ -n "$release" ]]; then
  # An update replaces the files of the client's own folder, so the client
  # and the updater run from a copy there.
  cp "$build/Zorbel1" "$build/updater" "$home/"
  client="$home/Zorbel1"
fi
tell "More clients against this lobby: bash scripts/run.sh --another (in another terminal)."
tell "Ctrl-C here ends the lobby and every client this run started."
run_client "$client"
# Other clients (and, after a hand-over, the updater and the client it starts
# again) still need the lobby.
tell "The development lobby keeps running for the other clients; Ctrl-C stops it."
wait "$lobby" || true
