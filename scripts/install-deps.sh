#!/bin/bash
# Installs the Debian packages the build and the tests need, only those missing:
# g++ for the Release build, clang 14 with its sanitizer and libFuzzer runtimes
# for the test build, and llvm-symbolizer (package llvm) so that sanitizer
# reports name files and lines; OpenBLAS (libopenblas-dev) serves the lapack
# group as BLAS and LAPACK, FFTW 3 (libfftw3-dev) its Fourier transforms.
# Qt 6 (QtGui for QPainter and images, QtSvg) draws figures as pictures, in
# the DejaVu faces (the extra package has the italics formulas use); Qt 6 Widgets
# (in qt6-base-dev) makes the window. Xvfb, xauth and xdotool run the window's
# end-to-end test on a virtual display. The window shell's file types are
# checked with the desktop's own tools (update-mime-database,
# desktop-file-validate); the sizes of printed text are read from a PDF with
# poppler's pdftotext.
set -euo pipefail
PACKAGES=(build-essential cmake ninja-build libgtest-dev libgmock-dev clang-format
          liblapack-dev libblas-dev libopenblas-dev libfftw3-dev zlib1g-dev libcurl4-openssl-dev libssl-dev clang-14 libclang-rt-14-dev llvm
          qt6-base-dev qt6-svg-dev fonts-dejavu-core fonts-dejavu-extra xvfb xauth xdotool
          shared-mime-info desktop-file-utils poppler-utils)
missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
