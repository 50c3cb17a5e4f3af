# Shared by ./run, ./test and bench/run: package check and the configure/build steps.
# Sourced, not executed.

CANTARO_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the packages of scripts/packages.txt that are missing. As root it uses apt-get;
# otherwise it prints the exact command to run and stops.
cantaro_ensure_packages() {
  local wanted missing=()
  wanted=$(grep -v '^#' "$CANTARO_TOP/scripts/packages.txt" | grep -v '^$')
  for p in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || return 1
    apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
  else
    echo "Cantaro Pro needs these packages. Install them with:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
}

# cantaro_configure DIR BUILD_TYPE [extra cmake args...]
cantaro_configure() {
  local dir=$1 type=$2
  shift 2
  cmake -S "$CANTARO_TOP" -B "$CANTARO_TOP/$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null || return 1
}

# cantaro_build DIR BUILD_TYPE [extra cmake args...]: configures and builds everything.
cantaro_build() {
  cantaro_configure "$@" || return 1
  cmake --build "$CANTARO_TOP/$1" -j "$(nproc)" || return 1
}
