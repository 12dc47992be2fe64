% eval compiles text at run time in the frame that calls it.
x = eval('3 + 4');
assert(x == 7)

% Several results, from a function of this file.
function [p, q] = pair(v)
  p = v;
  q = v + 1;
endfunction
[a, b] = eval('pair(5)');
assert(a == 5 && b == 6)

% Inside a function, eval reads and assigns the function's variables.
function r = scaled(k)
  r = 0;
  eval('r = k * 10;');
endfunction
assert(scaled(4) == 40)

% Text built at run time.
total = 0;
for k = 1:3
  total = total + eval(sprintf('%d * %d', k, k));
end
assert(total == 14)

% An error in the evaluated text is caught around eval.
function ok = compiles(text)
  ok = true;
  try
    eval(text);
  catch
    ok = false;
  end
endfunction
assert(compiles('1 + 2;'))
assert(~compiles('1 +* 2'))
assert(~compiles('undefined_name_here + 1'))

% A new variable inside a function is refused.
function r = makes_new()
  r = 1;
  eval('brand_new = 2;');
endfunction
failed = false;
try
  makes_new();
catch
  failed = true;
end
assert(failed)
