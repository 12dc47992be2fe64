% Element-wise operators and sum read real double variables where they lie
% and build their results in the place of their operands. Every result must
% be what the general path gives (the operands read through indexing, which
% copies them), with its class, shape and errors; other classes, objects,
% globals and values aliased through eval keep their own behaviour.
use tally

M = reshape((1:12) * 0.75 - 4, 3, 4);
N = reshape(24:-1:13, 3, 4) / 7;
R = [0.5 -2 1e300 -0 3];
C = [4; -1; 0.25];
S = 2.5;

% The same text with every operand read through indexing, which copies it.
function t = copied(e)
  t = e;
  for v = 'MNRCSIFZTL'
    t = strrep(t, v, [v '(:, :)']);
  end
endfunction

% Each expression against the same one with every operand copied first.
exprs = {'M + N', 'M - N', 'M .* N', 'M ./ N', 'M .\\ N', 'M + M', 'M .* M', ...
         'M + S', 'S - M', 'M .* S', 'S ./ M', 'M .\\ S', 'M * S', 'S * M', 'M / S', ...
         'M + 3', '3 - M', '2 * M', 'M * 0.5', 'M / 4', 'R .* R + 2 * R - 1', ...
         'C - C', 'R * 1e10', '1 ./ R', 'C .\\ 1', '-M + N', 'M + N * 0', ...
         'sum(R)', 'sum(C)', 'sum(M)', 'numel(M)', 'numel(C) + numel(R)', 'sum(R, 2)', 'sum(M + N)', 'sum(C .* C)'};
for k = 1:numel(exprs)
  e = exprs{k};
  got = eval(e);
  want = eval(copied(e));
  assert(isequal(got, want) && isequal(size(got), size(want)) && strcmp(class(got), 'double'), e);
end

% A few results worked out by hand.
assert(isequal(R .* R + 2 * R - 1, [0.25 -1 Inf -1 14]));
assert(isequal(sum(R), 1e300) && sum(C) == 3.25 && isequal(sum(M), [-0.75 1.5 3.75 6]));
assert(isequal(C .\ 1, [0.25; -1; 4]) && isequal(size(M * S), [3 4]));

% The operand itself is the result, read before it is written.
x = R;
x = x .* 2;
assert(isequal(x, [1 -4 2e300 0 6]));
x = x + x;
x = x - x / 2;
assert(isequal(x, [1 -4 2e300 0 6]));

% Shapes that differ fail as they always did, and the operands stay.
bad = {'M + R', 'M .* C', 'R - C', 'M * N', 'R / C'};
for k = 1:numel(bad)
  e = bad{k};
  try
    r = eval(e);
    failed = '';
  catch err
    failed = err.message;
  end
  try
    r = eval(copied(e));
    expected = '';
  catch err
    expected = err.message;
  end
  assert(~isempty(failed) && strcmp(failed, expected), e);
end
assert(isequal(M, reshape((1:12) * 0.75 - 4, 3, 4)) && isequal(R, [0.5 -2 1e300 -0 3]));

% Matrix products and divisions of two matrices take their own paths.
assert(isequal(M * N', M(:, :) * N(:, :)'));
P = M(:, 1:3) + diag([1 2 3]); % not singular: a singular divisor warns
assert(isequal(N' / P, N(:, :)' / P(:, :)));
Q = [2 1; 1 3];
assert(norm(Q \ [1; 2] - [0.2; 0.6]) < 1e-12);

% Other classes and complex values take the general path, with its classes.
I = int32([1 2 3]);
F = single([0.5 1.5]);
Z = [1 + 2i, 3];
T = 'abc';
L = [true false true];
others = {'R(1:3) + I', 'I .* I', 'I * 2', 'F + F', 'F .* [2 2]', 'Z .* Z', 'Z + R(1:2)', ...
          'T + 1', 'L .* C''', 'sum(I)', 'sum(Z)', 'sum(T)', 'sum(L)', 'I - R(1:3)'};
for k = 1:numel(others)
  e = others{k};
  got = eval(e);
  want = eval(copied(e));
  assert(isequal(got, want) && strcmp(class(got), class(want)), e);
end
assert(isequal(I .* I, int32([1 4 9])) && sum(Z) == 4 + 2i);

% An object's operator methods run, with the matrix as the other operand.
t = Tally();
assert(M + t == -12 && t + R == 5 && M * t == -120 && t * C == 30);

% Globals, persistents and values aliased through eval.
global G
G = M;
function r = global_square()
  global G
  r = G .* G + sum(G(:)');
endfunction
assert(isequal(global_square(), M .* M + sum(M(:)')));
function r = remembered(x)
  persistent p
  if isempty(p)
    p = x;
  end
  r = p - x;
endfunction
remembered(R(1:3));
assert(isequal(remembered(C'), R(1:3) - C') );
E = 0;
eval('E = M;');
assert(isequal(E - M, zeros(3, 4)) && isequal(E + M, 2 * M));

% Inputs of functions read the caller's values; a missing one still names
% itself, an undefined local too.
function r = combine(a, b)
  r = a .* b + sum(a);
endfunction
assert(isequal(combine(R, R), R .* R + sum(R)));
assert(strcmp(error_of(@() combine(R)), 'OZM:undefArgin'));
function r = undefined_operand(a)
  r = a + later;
endfunction
assert(strcmp(error_of(@() undefined_operand(R)), 'OZM:undefFunOrVar'));

% An error in the middle of an expression leaves the variables as they were,
% and the statements after it compute as before.
y = 'before';
try
  y = M .* M + undefined_function_name(M);
catch
end
assert(strcmp(y, 'before') && isequal(M .* M, M(:, :) .* M(:, :)));

% Values large enough that the block grows while an operator builds its
% result: the operator asks for room and runs again.
X = (1:2500000) * 0.5;
Y = X .* X + 2 * X - 1;
assert(numel(Y) == 2500000 && Y(1) == 0.25 && Y(end) == 1250000 ^ 2 + 2500000 - 1);
assert(Y(777777) == X(777777) ^ 2 + 2 * X(777777) - 1);
W = X + X;
assert(sum(W) == 2500000 * 2500001 / 2 && isequal(W(1:3), [1 2 3]));
