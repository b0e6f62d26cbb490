# Shared set-up of scripts/run and scripts/test: installs the Debian packages the build and the tests need.
# Sourced, not run.

HAYATEBAN_PACKAGES=(
  cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-serialport-dev qt6-translations-l10n libsndfile1-dev libpulse-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core
  xvfb xauth socat poppler-utils espeak-ng sox
  openbox xdotool x11-utils libxcb1-dev python3 desktop-file-utils appstream
)
# The tests' outside judges: the study content's moves that our engine disputes are judged by two engines that
# made none of it (scripts/check-openings).
HAYATEBAN_JUDGE_PACKAGES=(fairy-stockfish gpsshogi)
# The fuzz build (scripts/fuzz): clang with its sanitizer and libFuzzer runtimes, Debian 12's version 14.
HAYATEBAN_FUZZ_PACKAGES=(clang libclang-rt-14-dev libfuzzer-14-dev)

# Installs the packages named (the build's list without arguments) that are missing.
install_packages() {
  local missing=() p
  [ $# -gt 0 ] || set -- "${HAYATEBAN_PACKAGES[@]}"
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local line="apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get update && $line" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # apt-get update takes the lists lock, which DPkg::Lock::Timeout does not cover: retry while another apt
  # process holds it, for at most 300 s.
  local waited=0 out
  until out=$(apt-get update -qq -o DPkg::Lock::Timeout=300 2>&1); do
    if ! grep -q "lock" <<<"$out" || [ $waited -ge 300 ]; then
      echo "$out" >&2
      [ $waited -ge 300 ] && echo "Another apt process held the package lists lock for 300 s; try again later." >&2
      return 1
    fi
    [ $waited -eq 0 ] && echo "Waiting for another apt process to release the package lists lock..."
    sleep 5; waited=$((waited + 5))
  done
  $line
}

# The jobs a script runs at once: HAYATEBAN_JOBS when set, else the script's own number ($1), else the
# processor count.
jobs_count() {
  local n=${HAYATEBAN_JOBS:-${1:-}}
  [ -n "$n" ] || n=$(nproc 2>/dev/null || echo 2)
  echo "$n"
}

# Returns once fewer than $1 background jobs of the shell run. It reaps none, so a later `wait PID` still
# gives each job's exit status.
wait_for_slot() {
  while [ "$(jobs -rp | wc -l)" -ge "$1" ]; do sleep 1; done
}
