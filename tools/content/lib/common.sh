# Shared by the make-* scripts: paths and the check for the tools they need.
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CONTENT="$(cd "$HERE/../.." && pwd)/content"
BUILD="$HERE/build"

need() {
  local tool="$1" pkg="$2"
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "error: '$tool' is missing; install the Debian package '$pkg' (scripts/install-deps)" >&2
    exit 1
  fi
}
