% if, elseif and else; switch with numbers, strings and cell cases.
function r = classify(x)
  if x < 0
    r = -1;
  elseif x == 0
    r = 0;
  else
    r = 1;
  end
endfunction

assert(classify(-5) == -1)
assert(classify(0) == 0)
assert(classify(7) == 1)

function r = pick(v)
  switch v
    case 1
      r = 10;
    case {2, 3}
      r = 20;
    otherwise
      r = 0;
  end
endfunction

assert(pick(1) == 10)
assert(pick(3) == 20)
assert(pick(9) == 0)

% Text cases compare whole texts.
function r = colour(name)
  switch name
    case 'red'
      r = 1;
    case {'green', 'blue'}
      r = 2;
    otherwise
      r = 0;
  end
endfunction

assert(colour('red') == 1)
assert(colour('blue') == 2)
assert(colour('re') == 0)

% Short-circuit operators skip their right operand.
called = 0;
if false && undefined_function_never_called()
  called = 1;
end
assert(called == 0)
assert(true || undefined_function_never_called())
