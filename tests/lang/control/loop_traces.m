% Loops made only of scalar statements run from a decoded copy of their
% code; an operand the copy does not take leaves it at that instruction,
% and every result is what the general instructions give. Each loop is
% checked against the same loop kept in the general instructions by a call.

% Operands of other classes and shapes, as the target, as the first and as
% the second operand of an operator, on entry to the loop.
function [a, b] = both(v, w)
  a = v;
  for i = 1:12
    a = a + w * 0.5 - i / 4 + 2 \ w - i .\ 3;
  end
  b = v;
  for i = 1:12
    b = b + w * 0.5 - i / 4 + 2 \ w - i .\ 3;
    numel(b);
  end
endfunction
starts = {0, int32(3), 2i, [1 2], 'ab', single(1.5), true, uint8(200), 0};
for k = 1:numel(starts)
  others = {1.5, starts{k}};
  for m = 1:2
    [a, b] = both(starts{k}, others{m});
    assert(isequal(a, b) && strcmp(class(a), class(b)), sprintf('start %d', k))
    [a, b] = both(others{m}, starts{k});
    assert(isequal(a, b) && strcmp(class(a), class(b)), sprintf('operand %d', k))
  end
end

% Locals read before and after they are set in the same pass.
function [p, q] = chain(n)
  a = 1; b = 0; c = 2;
  for i = 1:n
    b = a + c * 0.5;
    a = b - a / 2 + 4 \ c;
    c = -c + i;
  end
  p = [a b c];
  a = 1; b = 0; c = 2;
  for i = 1:n
    b = a + c * 0.5;
    a = b - a / 2 + 4 \ c;
    c = -c + i;
    numel(a);
  end
  q = [a b c];
endfunction
[p, q] = chain(25);
assert(isequal(p, q))

% A local that becomes a matrix or an integer in the middle of a loop, and a
% loop whose operand changes class between its runs, again and again.
s = 0;
for i = 1:30
  s = s + i * 0.5;
  if i == 20
    s = [s s];
  end
end
assert(isequal(s, [232.5 232.5]))
for round = 1:20
  v = 1;
  if mod(round, 2) == 0
    v = int32(1);
  end
  t = 0;
  for i = 1:5
    t = t + v * i;
  end
  assert(t == 15 && strcmp(class(t), class(0 + v * 1)))
end

% Loop variables and steps the range's fast pass does not take.
s = 0;
for i = 0.5:1:3
  s = s + i;
end
assert(s == 0.5 + 1.5 + 2.5)
s = 0;
for i = 5:-1:1
  s = s * 10 + i;
end
assert(s == 54321)
s = 0;
for i = int8(1):int8(4)
  s = s + i * 2;
end
assert(s == 20 && isa(s, class(0 + i)))
s = 0; i = 7;
for i = 3:2
  s = s + 1;
end
assert(s == 0 && i == 7)

% Branches, break and continue, nested loops and while loops.
s = 0; odd = 0;
for i = 1:100
  if i > 50
    break
  end
  if i - 2 * floor(i / 2) == 0
    continue
  end
  odd = odd + 1;
  s = s + i;
end
assert(i == 51 && odd == 25 && s == 625)
s = 0;
for i = 1:10
  for j = 1:i
    s = s + j * 0.5;
  end
end
assert(s == 110 && i == 10 && j == 10)
k = 0; x = 1;
while x < 1000
  x = x * 3;
  k = k + 1;
end
assert(k == 7 && x == 2187)
neg = 0;
for i = 1:6
  if i < 3
    neg = neg - i;
  else
    neg = -neg + 1;
  end
end
assert(neg == -3)

% Globals and persistents as loop variables and operands.
global gk gw
gw = 2;
s = 0;
for i = 1:10
  s = s + gw * i;
end
assert(s == 110)
for gk = 1:4
  s = s + gk;
end
function r = read_gk()
  global gk
  r = gk;
endfunction
assert(s == 120 && gk == 4 && read_gk() == 4)
function r = persistent_sum(n)
  persistent p
  if isempty(p)
    p = 0;
  end
  for i = 1:n
    p = p + i;
  end
  r = p;
endfunction
assert(persistent_sum(10) == 55 && persistent_sum(10) == 110)

% Variables the loop reads that appear only later, and an error after a
% pass was made.
s = 0;
for i = 1:4
  if i == 3
    later = 10;
  end
  if i >= 3
    s = s + later;
  end
end
assert(s == 20)
try
  for i = 1:4
    s = s + i * missing_here;
  end
  error('no error');
catch err
  assert(strcmp(err.identifier, 'OZM:undefFunOrVar'), err.message)
end

% Loops compiled again in the same place by eval, each with its own literal:
% every one runs its own code.
s = 0;
for k = 1:4
  eval(sprintf('s = 0; for i = 1:10, s = s + i * %d; end', k));
  assert(s == 55 * k)
  eval(sprintf('s = 0; for i = 1:10, s = s + i * %d.5; end', k));
  assert(s == 55 * (k + 0.5))
end
