# Sourced by the benchmark scripts: need_tool COMMAND PACKAGE installs the
# Debian package that gives COMMAND when it is missing (as root), else fails
# with a message naming it. Never used by the build or the tests.
need_tool() {
    local command=$1 package=$2
    command -v "$command" >/dev/null 2>&1 && return 0
    if [ "$(id -u)" = 0 ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$package" >/dev/null
    else
        echo "$(basename "$0" .sh): $command is missing; install the Debian package $package" >&2
        exit 1
    fi
}
