% A builtin given counts that none of its records takes fails for its
% counts, not as an undefined name, wherever the call is compiled; a name
% nothing carries is still undefined.
function r = decode_twice(t)
  r = utf8decode(t, 1);
endfunction

function [m, id] = failure(code)
  m = '';
  id = '';
  try
    eval(code);
  catch e
    m = e.message;
    id = e.identifier;
  end
endfunction

cases = {
  'utf8decode(''a'', 1)', 'Too many input arguments', 'OZM:tooManyArgin';
  'base64decode(''QQ=='', 1)', 'Too many input arguments', 'OZM:tooManyArgin';
  'str2obj(''1'', 2)', 'Too many input arguments', 'OZM:tooManyArgin';
  'xmlreadstring(''<a/>'', 2)', 'Too many input arguments', 'OZM:tooManyArgin';
  'quaternion(1, 2, 3, 4, 5)', 'Too many input arguments', 'OZM:tooManyArgin';
  'interp1(1, 2, 3, 4, 5, 6, 7, 8)', 'Too many input arguments', 'OZM:tooManyArgin';
  'decode_twice(''a'')', 'Too many input arguments', 'OZM:tooManyArgin';
  'builtin_counts_nosuch(1, 2)', 'Undefined function or variable ''builtin_counts_nosuch''', ...
  'OZM:undefFunOrVar'
};
for k = 1:size(cases, 1)
  [m, id] = failure(cases{k, 1});
  assert(strcmp(m, cases{k, 2}) && strcmp(id, cases{k, 3}), [cases{k, 1} ': ' m]);
end

% Outputs beyond every record's.
try
  [a, b] = utf8decode('a');
  error('no error');
catch e
  assert(strcmp(e.message, 'Too many output arguments'), e.message)
end
try
  [a, b] = md5('a');
  error('no error');
catch e
  assert(strcmp(e.message, 'Too many output arguments'), e.message)
end

% Counts the builtin takes still reach it.
assert(strcmp(utf8decode(uint8([104 105])), 'hi'))
