% The engine's own transform (without the lapack group): twiddle factors
% computed directly keep the round trip within rounding, and prime lengths
% go through the chirp convolution.
check_fft_accuracy(2^17, 65537)
