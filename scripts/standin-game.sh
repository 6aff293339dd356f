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
# STANDIN_SECONDS=...), sends the client a made-up result and ends. Needs Wine
# for 32-bit programs and mingw-w64 (scripts/setup.sh installs both); WINE
# and WINESERVER name other wine programs.
set -euo pipefail
prefix=$(realpath -m "${1:-$HOME/.wine-zorbel}")
cd "$(dirname "$0")/.."
seconds=${STANDIN_SECONDS:-60}
key='HKLM\Software\Bullfrog Productions Ltd\Populous: The Beginning'
game="$prefix/drive_c/Games/Populous"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

wine=${WINE:-wine}
wineserver=${WINESERVER:-wineserver}
for program in i686-w64-mingw32-gcc "$wine" "$wineserver"; do
  command -v "$program" >/dev/null || { echo "scripts/standin-game.sh: $program is missing; run scripts/setup.sh" >&2; exit 1; }
done

# The prefix (a 64-bit Wine makes a 64-bit prefix: the 32-bit keys below go
# to Software\Wow6432Node, which the client reads as well).
echo "Making the Wine prefix $prefix ..."
rm -f "$prefix/standin-ready"
"$wine" wineboot --init

# A file of `size` bytes of `byte`, unless there is one (a pack's restore
# may be waiting to put it back).
filler() {
  local path=$1 size=$2 byte=$3
  [[ -e "$path" ]] && return 0
  head -c "$size" /dev/zero | tr '\0' "$byte" >"$path"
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
i686-w64-mingw32-gcc -std=gnu11 -O1 -s -o "$game/poptb.exe" tests/fixtures/fakegame/windows/main.c \
  -Wl,--image-base,0x400000 -Wl,--disable-dynamicbase -lws2_32
cp "$game/poptb.exe" "$game/d3dpoptb.exe"
printf 'exit_after_ms=%d\npayload=GAME RESULT \npayload_size=400\n' "$((seconds * 1000))" >"$game/fakegame.ini"
filler "$game/data/pal0-0.dat" 1024 p
for slot in 2101 2102 2103 2104; do
  filler "$game/levels/levl$slot.dat" 1500 e
  filler "$game/levels/levl$slot.hdr" 120 f
done
[[ -e "$game/language/LANG00.DAT" ]] || language_file >"$game/language/LANG00.DAT"
filler "$game/sound/foo.dat" 900 i

# The registry as the game's 32-bit installer leaves it.
"$wine" reg add "$key" /v InstallPath /t REG_SZ /d 'C:\Games\Populous' /f /reg:32
"$wine" reg add "$key" /v Version /t REG_SZ /d 1.03 /f /reg:32
"$wine" reg add "$key\\HWSWSelect" /v CurrentEXE /t REG_SZ /d poptb.exe /f /reg:32
# Wine writes the keys to system.reg when its server ends.
"$wineserver" -w
touch "$prefix/standin-ready"
echo "The stand-in is installed in $game. Start the client against the development lobby with:"
echo "  WINEPREFIX=$prefix bash scripts/run.sh"
