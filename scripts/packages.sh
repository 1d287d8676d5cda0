# Debian packages the build, the tests and the demo need. Sourced by scripts/test and scripts/demo.
CADRO_PACKAGES=(
    clang-16 lld-16 libclang-rt-16-dev cmake ninja-build pkg-config
    qt6-base-dev qt6-httpserver-dev qcoro-qt6-dev nlohmann-json3-dev
    qtkeychain-qt6-dev qt6-svg-dev qt6-multimedia-dev gstreamer1.0-plugins-good
    libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc
    zlib1g-dev libsndfile1-dev libfftw3-dev libx11-dev libxcb1-dev libxtst-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth dbus gnome-keyring curl ca-certificates time procps
    netcat-openbsd lsof unzip zip
    fonts-noto-cjk fonts-noto-color-emoji
)

# The app reaches its companion server as "localhost"; a bare system image may have no hosts file.
ensure_localhost() {
    getent hosts localhost >/dev/null && return 0
    echo "Adding localhost to /etc/hosts"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' | $sudo tee -a /etc/hosts >/dev/null
}

# Installs whatever is missing; a quick no-op when everything is there.
install_packages() {
    ensure_localhost
    local missing=()
    for p in "${CADRO_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
