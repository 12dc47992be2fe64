function x = deep_value(kind, n, leaf)
  % A value nested n levels deep around leaf: kind 'l' lists, 'c' cell
  % arrays, 's' structures, 'm' the three in turn.
  x = leaf;
  kinds = 'lcs';
  for k = 1:n
    t = kind;
    if t == 'm'
      t = kinds(mod(k, 3) + 1);
    end
    if t == 'l'
      x = {x};
    elseif t == 'c'
      y = num2cell([0 0]);
      y{2} = x;
      x = y;
    else
      x = struct('a', 1, 'b', x);
    end
  end
endfunction
