% An error raised while str2obj runs its text reaches the caller's try.
caught = '';
try
  x = str2obj('[1 2] * [3 4]');
catch e
  caught = e.message;
end
assert(~isempty(strfind(caught, 'Incompatible size')), caught)

% Inside a function, in a loop, and the caller goes on.
function n = failures(texts)
  n = 0;
  for k = 1:numel(texts)
    try
      str2obj(texts{k});
    catch
      n = n + 1;
    end
  end
endfunction
assert(failures({'[1 2] * [3 4]', '1 + 1', 'zeros(2)(9)', '{1}{2}'}) == 3)
assert(isequal(str2obj('[1 2] + 1'), [2 3]))
