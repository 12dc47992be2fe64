% str2obj builds values from data-only text; sandbox runs text in a frame
% that may not call group builtins or declare globals; sandboxtrust marks
% a user function trusted.
m = str2obj('[1, 2; 3, 4]');
assert(isequal(m, [1 2; 3 4]));
[a, b] = str2obj('5, ''x''');
assert(a == 5 && isequal(b, 'x'));
c = str2obj('{1, ''two'', [3 4]}');
assert(isequal(c{3}, [3 4]));
function check_refusal(text, nout, message)
  try
    if nout == 2
      [p, q] = str2obj(text);
    else
      p = str2obj(text);
    end
    error('str2obj accepted %s', text);
  catch e
    assert(strcmp(e.message, message));
  end
endfunction
check_refusal('5', 2, 'Too many output arguments');
check_refusal('1, 2', 1, 'Too few output arguments');
check_refusal('sin(1)', 1, 'Bad argument');
check_refusal('eval(''1'')', 1, 'Bad argument');
% After a refusal the program goes on where it was.
assert(str2obj('7') == 7);

% With one output, sandbox gives the struct of the text's variables.
r = sandbox('y = 3 * 4;');
assert(isequal(r, struct('y', 12)));
v.x = 7;
r = sandbox('y = x + 1;', v);
assert(r.y == 8 && r.x == 7);
r = sandbox('3 * 4;');
assert(r.ans == 12);
sandbox('z = 1;');
% As a statement in a function it runs for its effects alone.
function run_quietly()
  sandbox('w = 2;');
  for k = 1:2
    sandbox('w = 3;');
  end
endfunction
run_quietly();
refused = 0;
try
  sandbox('global g');
catch e
  refused = 1;
end
assert(refused == 1);
refused = 0;
try
  sandbox('tic');
catch e
  refused = strcmp(e.message, 'Security violation');
end
assert(refused == 1);

function q = helper(p)
  q = p * 2;
endfunction
sandboxtrust('helper');
sandboxtrust(@helper);
assert(helper(2) == 4);
refused = 0;
try
  sandboxtrust('nosuchfunction');
catch e
  refused = 1;
end
assert(refused == 1);
