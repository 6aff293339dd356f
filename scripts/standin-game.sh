#!/usr/bin/env bash
# Installs the Windows stand-in of the game (the one the tests play under
# Wine) into a Wine prefix of its own, registered as the game's installer
# registers the real one, so that a whole game can be tried without the game:
#   scripts/standin-game.sh [PREFIX]     (default ~/.wine-zorbel; a relative
#                                         PREFIX is taken from where you stand)
# then, as it says at the end:
#   WINEPREFIX=PREFIX bash scripts/run.sh
# (scripts/run.sh without WINEPREFIX makes and uses one under build/ itself.)
# The game folder gets what the client and the packs touch: the stand-in as
# both executables (poptb.exe for software mode, d3dpoptb.exe for hardware
# mode), levels/ with a few level slots, language/ with the first language's
# text file, data/ with a palette, and sound/ with the sound the development
# packs replace. The stand-in plays for SECONDS (default 60:
# STANDIN_SECONDS=...; it is written into a new fakegame.ini only), sends the
# client a made-up result and ends. Needs Wine for 32-bit programs and
# mingw-w64 (scripts/setup.sh installs both); WINE and WINESERVER name other
# wine programs.
#
# A player's game is never touched: a prefix this script did not make that
# already holds the game (its registry names the game, or its game folder
# holds files) is left as it is, and the script says so and ends with status
# 1. In a prefix it made, it puts in only what is missing: a file already
# there stays as it is (a pack's restore may be waiting to put an original
# back over it), and so do the game's registry keys once the registry names
# the game. A preparation stopped half way (Ctrl-C) is finished by running
# the script again (Wine's part made afresh if Wine was stopped making it).
set -euo pipefail
prefix=$(realpath -m "${1:-$HOME/.wine-zorbel}")
cd "$(dirname "$0")/.."
seconds=${STANDIN_SECONDS:-60}
key='HKLM\Software\Bullfrog Productions Ltd\Populous: The Beginning'
game="$prefix/drive_c/Games/Populous"
# What marks a prefix as made here; standin-wine that Wine has made it;
# standin-ready a finished one (and alone marks one that an earlier version
# of this script made).
own_mark="$prefix/standin-prefix"
wine_made="$prefix/standin-wine"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

wine=${WINE:-wine}
wineserver=${WINESERVER:-wineserver}

# True when the prefix's registry names the game, in either view of HKLM.
registry_names_game() {
  [[ -f "$prefix/system.reg" ]] || return 1
  awk '
    /^\[/ {
      k = tolower($0)
      inkey = index(k, "[software\\\\bullfrog productions ltd\\\\populous: the beginning]") == 1 \
           || index(k, "[software\\\\wow6432node\\\\bullfrog productions ltd\\\\populous: the beginning]") == 1
      next
    }
    inkey && tolower($0) ~ /^"installpath"=/ { found = 1 }
    END { exit !found }' "$prefix/system.reg"
}

if [[ ! -e "$own_mark" && ! -e "$prefix/standin-ready" ]]; then
  held=""
  if registry_names_game; then
    held="its registry names the game"
  elif [[ -n "$(ls -A "$game" 2>/dev/null)" ]]; then
    held="$game holds files"
  fi
  if [[ -n "$held" ]]; then
    echo "scripts/standin-game.sh: $prefix already holds a game ($held): nothing was changed." >&2
    echo "  The stand-in goes into a prefix of its own: scripts/standin-game.sh ~/.wine-zorbel" >&2
    exit 1
  fi
fi

for program in i686-w64-mingw32-gcc "$wine" "$wineserver"; do
  command -v "$program" >/dev/null || { echo "scripts/standin-game.sh: $program is missing; run scripts/setup.sh" >&2; exit 1; }
done

# Each step runs in the background, so that Ctrl-C (or SIGTERM, SIGHUP) stops
# it at once instead of after it; Wine's own processes in the prefix end too.
step_pid=""
step() {
  "$@" &
  step_pid=$!
  wait "$step_pid"
}
stopped() {
  set +e
  trap '' INT TERM HUP
  [[ -n "$step_pid" ]] && kill "$step_pid" 2>/dev/null
  "$wineserver" -k >/dev/null 2>&1 || true
  echo "scripts/standin-game.sh: stopped; $prefix is left half made (no file in it was replaced):" \
    "running the script again finishes it." >&2 2>/dev/null || true
  exit "$1"
}
trap 'stopped 130' INT
trap 'stopped 143' TERM
trap 'stopped 129' HUP

# The prefix (a 64-bit Wine makes a 64-bit prefix: the 32-bit keys below go
# to Software\Wow6432Node, which the client reads as well).
echo "Making the Wine prefix $prefix ..."
mkdir -p "$prefix"
if [[ -e "$own_mark" && ! -e "$wine_made" && ! -e "$prefix/standin-ready" && -z "$(ls -A "$game" 2>/dev/null)" ]]; then
  # Wine's making of it was stopped half way, and Wine cannot start in what
  # that left; nothing of the game is in it yet.
  echo "Wine's making of $prefix was stopped half way: it is made afresh."
  find "$prefix" -mindepth 1 -maxdepth 1 ! -name standin-prefix -exec rm -rf {} +
fi
[[ -e "$own_mark" ]] || echo "Made by scripts/standin-game.sh: the stand-in game, not the real one." >"$own_mark"
rm -f "$prefix/standin-ready"
step "$wine" wineboot --init
touch "$wine_made"

# Standard input into file $1, unless there is one: written beside it first,
# so that a stopped run leaves no part of a file in its place.
put() {
  local path=$1
  cat >"$path.part"
  if [[ -e "$path" ]]; then rm -f "$path.part"; else mv "$path.part" "$path"; fi
}

# A file of `size` bytes of `byte`, unless there is one.
filler() {
  local path=$1 size=$2 byte=$3
  [[ -e "$path" ]] || head -c "$size" /dev/zero | tr '\0' "$byte" | put "$path"
}

# The game's text file: lines of 16-bit characters, each ended by a 16-bit
# NUL; enough lines for the texts a map pack sets.
language_file() {
  local i c line out=""
  for ((i = 0; i < 740; i++)); do
    line="T$i"
    for ((c = 0; c < ${#line}; c++)); do out+="${line:c:1}\\x00"; done
    out+='\x00\x00'
  done
  printf '%b' "$out"
}

mkdir -p "$game/data" "$game/levels" "$game/language" "$game/sound"
if [[ ! -e "$game/poptb.exe" || ! -e "$game/d3dpoptb.exe" ]]; then
  built="$prefix/standin-build.exe"
  step i686-w64-mingw32-gcc -std=gnu11 -O1 -s -o "$built" tests/fixtures/fakegame/windows/main.c \
    -Wl,--image-base,0x400000 -Wl,--disable-dynamicbase -lws2_32
  for exe in poptb.exe d3dpoptb.exe; do
    [[ -e "$game/$exe" ]] || put "$game/$exe" <"$built"
  done
  rm -f "$built"
fi
if [[ -e "$game/fakegame.ini" ]]; then
  if [[ -n "${STANDIN_SECONDS:-}" ]]; then
    echo "$game/fakegame.ini is there already and stays: STANDIN_SECONDS counts for a new one only;" \
      "a game's length is its exit_after_ms (milliseconds)."
  fi
else
  printf 'exit_after_ms=%d\npayload=GAME RESULT \npayload_size=400\n' "$((seconds * 1000))" | put "$game/fakegame.ini"
fi
filler "$game/data/pal0-0.dat" 1024 p
for slot in 2101 2102 2103 2104; do
  filler "$game/levels/levl$slot.dat" 1500 e
  filler "$game/levels/levl$slot.hdr" 120 f
done
[[ -e "$game/language/LANG00.DAT" ]] || language_file | put "$game/language/LANG00.DAT"
filler "$game/sound/foo.dat" 900 i

# The registry as the game's 32-bit installer leaves it, unless it names the
# game already.
if registry_names_game; then
  echo "The registry names the game already; its keys stay as they are."
else
  step "$wine" reg add "$key" /v InstallPath /t REG_SZ /d 'C:\Games\Populous' /f /reg:32
  step "$wine" reg add "$key" /v Version /t REG_SZ /d 1.03 /f /reg:32
  step "$wine" reg add "$key\\HWSWSelect" /v CurrentEXE /t REG_SZ /d poptb.exe /f /reg:32
fi
# Wine writes the keys to system.reg when its server ends.
step "$wineserver" -w
trap - INT TERM HUP
touch "$prefix/standin-ready"
echo "The stand-in is installed in $game. Start the client against the development lobby with:"
echo "  WINEPREFIX=$prefix bash scripts/run.sh"
