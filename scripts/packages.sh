# Sourced by the scripts: install_missing PACKAGE... installs with apt-get the Debian packages
# that are not installed yet (as root), and nothing when all are there.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}

# What building and running the station need.
build_packages=(build-essential cmake ninja-build pkg-config libncurses-dev libasound2-dev
  libsndfile1-dev libfftw3-dev libinih-dev libcairo2-dev libsoxr-dev librubberband-dev)
# What the tests add: GoogleTest, tmux for the end-to-end tests, clang and its fuzzer runtime,
# clang-format, ALSA's tools for the sound-card check, the manual page's checker, git.
test_packages=(libgtest-dev libgmock-dev tmux clang libclang-rt-14-dev clang-format alsa-utils
  man-db groff-base git file)
