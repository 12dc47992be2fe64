% margin and dmargin against closed forms of the loops k/(s + 1)^3, an
% integrator and k/z, to the bisection's resolution.
function r = rel(x, y)
  r = max(abs(x(:) - y(:)) ./ max(1, abs(y(:))));
endfunction

[gm, pm, wgm, wpm] = margin(0.5, [1 3 3 1]);
assert(rel(gm, [-2 16]) < 1e-6 && rel(wgm, [0 sqrt(3)]) < 1e-6 && isempty(pm) && isempty(wpm))
[gm, pm, wgm, wpm] = margin(1, [1 3 3 1]);
assert(rel(gm, [-1 8]) < 1e-6 && rel(wgm, [0 sqrt(3)]) < 1e-6)
assert(abs(pm - pi) < 1e-6 && abs(wpm) < 1e-6)
[gm, pm, wgm, wpm] = margin(10, [1 3 3 1]);
assert(isempty(gm) && isempty(pm) && isempty(wgm) && isempty(wpm))
[gm, pm, wgm, wpm] = margin(2, [1 3 3 1]);
w = sqrt(2^(2/3) - 1);
assert(rel(gm, [-0.5 4]) < 1e-6 && rel(wgm, [0 sqrt(3)]) < 1e-6)
assert(rel(pm, pi - 3 * atan(w)) < 1e-6 && rel(wpm, w) < 1e-6)
% An integrator: the margins start infinite, and nothing replaces them.
[gm, pm, wgm, wpm] = margin(1, [1 1 0]);
w = sqrt((sqrt(5) - 1) / 2);
assert(isequal(gm, [-Inf Inf]) && isequal(wgm, [0 Inf]))
assert(rel(pm, atan(1 / w)) < 1e-6 && rel(wpm, w) < 1e-6)
% Fewer outputs keep the first ones.
gm = margin(0.5, [1 3 3 1]);
assert(rel(gm, [-2 16]) < 1e-6)
[gm, pm] = margin(0.5, [1 3 3 1]);
assert(isempty(pm))

% Discrete loops; T divides the frequencies.
[gm, pm, wgm, wpm] = dmargin(0.5, [1 0]);
assert(rel(gm, [-2 2]) < 1e-6 && rel(wgm, [0 pi]) < 1e-6 && isempty(pm) && isempty(wpm))
[gm, pm, wgm] = dmargin(0.5, [1 0], 0.5);
assert(rel(gm, [-2 2]) < 1e-6 && rel(wgm, [0 2 * pi]) < 1e-6 && isempty(pm))
% The discrete twin of k/(s + 1)^3 through the bilinear map keeps its margins.
[gm, pm, wgm, wpm] = dmargin([2 6 6 2], [8 0 0 0]);
[gmc, pmc, wgmc, wpmc] = margin(2, [1 3 3 1]);
assert(rel(gm, gmc) < 1e-6 && rel(pm, pmc) < 1e-6 && rel(tan(wgm / 2), wgmc) < 1e-6)

% Errors; a statement call returns nothing.
check_error('margin([1 2 3], [1 1])', 'Incompatible size');
check_error('margin(1, [1; 1])', 'Not a row vector');
check_error('margin([1; 1], [1 1 1])', 'Not a row vector');
check_error('margin(1, [1 1], 1)', 'Illegal error');
check_error('dmargin(1, [1 1], 1, 1)', 'Illegal error');
check_error('dmargin(1, [1 1], [1 2])', 'Non-scalar argument');
margin(0.5, [1 3 3 1]);
dmargin(0.5, [1 0]);
