% Bode magnitude and phase and singular values returned as values, checked
% against closed forms and against direct evaluation.
[m, w] = bodemag(1, [1 1], [0.1 1 10]);
assert(isequal(w, [0.1; 1; 10]));
assert(max(abs(m - 1 ./ sqrt(1 + w .^ 2))) < 1e-14);
assert(isequal(size(bodemag(1, [1 1])), [200 1]));

% Third order: continuous from 0 to -3*atan(10), no turn of 2*pi.
[ph, w] = bodephase(1, [1 3 3 1]);
assert(max(abs(ph + 3 * atan(w))) < 1e-12);
assert(abs(ph(end) + 4.41338) < 1e-5);
assert(max(abs(diff(ph))) < pi);
% A delay of 1 lowers the phase by w.
[phd, wd] = bodephase(1, [1 3 3 1], Delay=1);
assert(isequal(wd, w));
assert(max(abs(phd - (ph - w))) < 1e-12);

% An integrator's phase at 0 is the one beside it.
ph0 = bodephase(1, [1 0]);
assert(ph0(1) == -pi / 2);

% Discrete: |G(exp(0.5 j w))| for w from 0 to 2*pi.
num = [1 5];
den = [1 -0.5 0.06];
[md, wd] = dbodemag(num, den, 0.5);
assert(wd(1) == 0 && abs(wd(end) - 2 * pi) < 1e-15);
z = exp(0.5i * wd);
g = abs(polyval(num, z) ./ polyval(den, z));
assert(max(abs(md - g) ./ g) < 1e-12);

% The same system as a transfer function and as a state space.
den = [1 3 2];
[a, b, c, d] = tf2ss(num, den);
w = 10 .^ (-2:0.1:2);
assert(max(abs(bodemag(num, den, w) - bodemag(a, b, c, d, w))) < 1e-10);
assert(max(abs(bodephase(num, den, w) - bodephase(a, b, c, d, w))) < 1e-10);

% Singular values of C (jwI - A)^-1 B + D, largest first.
A = [0 1; -2 -3];
B = eye(2);
C = [1 0; 1 1];
D = [0 0; 0 0.5];
sv = sigma(A, B, C, D, 0.1);
assert(isequal(size(sv), [1 2]));
assert(max(abs(sv - [1.8008373 0.68995298])) < 1e-7);
assert(max(abs(sv' - svd(C / (0.1i * eye(2) - A) * B + D))) < 1e-12);
