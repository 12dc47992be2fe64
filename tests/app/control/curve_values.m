% Nyquist and Nichols curves returned as values: the points lie on the
% curves' closed forms, with the frequencies each was computed at.
[re, im, w] = nyquist(1, [1 1]);
assert(max(abs(abs(re + 1i * im - 0.5) - 0.5)) < 1e-12);
assert(w(1) == 0 && w(end) == Inf && all(diff(w(isfinite(w))) >= 0));
% The negative frequencies: the mirror image.
[re2, im2, w2] = nyquist(1, [1 1], NegFreq=true);
assert(isequal(re2, re) && isequal(im2, -im) && isequal(w2, -w));

% Discrete: 1/(z - 0.5) on the unit circle lies on |G - 2/3| = 4/3.
[re, im] = dnyquist(1, [1 -0.5]);
assert(max(abs(abs(re + 1i * im - 2 / 3) - 4 / 3)) < 1e-12);
w = dnyquist(1, [1 -0.5]);
assert(w(1) == 0 && w(end) == pi);
w = dnyquist(1, [1 -0.5], Range=[0 1]);
assert(w(1) == 0 && w(end) == 1);
w = dnyquist(1, [1 -0.5], Range=[1 0.5]);
assert(w(1) == 1 && w(end) == pi);

% No pole: no points.
assert(isempty(nyquist(1, 1)));

% Degree 3 keeps at most 400 (Nyquist) and 100 (Nichols) points a degree.
den = [1 0.02 1.0001 0.01];
assert(numel(nyquist([1 0.1 4], den)) <= 1200);
assert(numel(nichols([1 0.1 4], den)) <= 300);

% Nichols at given frequencies: magnitudes, then phases unwrapped from
% -pi/2.
[mag, ph, w] = nichols(1, [1 1], [0.1 1 10]);
assert(isequal(w, [0.1; 1; 10]));
assert(max(abs(mag - 1 ./ sqrt(1 + w .^ 2))) < 1e-14);
assert(max(abs(ph + atan(w))) < 1e-14);

% A strictly proper curve ends at zero magnitude on the last phase of its
% march: no point drops back to the phase 0.
[mag, ph, w] = nichols(1, [1 2 2 1]);
assert(mag(end) < 1e-9 && isinf(w(end)));
assert(abs(ph(end) - ph(end - 1)) < 0.1 && ph(end) < -4);
[mag, ph] = nichols(1, [1 2 2 1]);
assert(abs(ph(end) - ph(end - 1)) < 0.1);
