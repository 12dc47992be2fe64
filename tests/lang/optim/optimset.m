% optimset: the options of the optimisers, Display, MaxFunEvals, MaxIter
% and TolX, updated by name/value pairs.
o = optimset();
assert(isequal(fieldnames(o), {'Display'; 'MaxFunEvals'; 'MaxIter'; 'TolX'}) ...
       || isequal(fieldnames(o), {'Display', 'MaxFunEvals', 'MaxIter', 'TolX'}))
assert(o.Display == false && isempty(o.MaxFunEvals) && isempty(o.MaxIter) && isempty(o.TolX))
o = optimset('TolX', 1e-3, 'MaxIter', 7);
assert(o.TolX == 1e-3 && o.MaxIter == 7 && isempty(o.MaxFunEvals))
o = optimset(o, MaxFunEvals=9);
assert(o.TolX == 1e-3 && o.MaxFunEvals == 9)
try
  optimset(Other=1);
  assert(false)
catch e
  assert(strcmp(e.identifier, 'OZM:unknownNamedArg'))
end
