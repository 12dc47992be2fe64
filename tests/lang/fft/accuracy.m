% Round trips of 2^18 points and a prime length of 65537 (the builtins on
% FFTW; tests/lang/linalg_base/fft_kernel.m runs the engine's kernel).
check_fft_accuracy(2^18, 65537)
