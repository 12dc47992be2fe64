% unicodeclass, lower and upper on the Unicode 6.1 data: unassigned code
% points report the run before them; case mapping leaves titlecase alone.
cases = {65, 'Lu'; 97, 'Ll'; 453, 'Lt'; 32, 'Zs'; 0, 'Cc'; 55296, 'Cs'; ...
         57344, 'Co'; 896, 'Po'; 65535, 'So'; 4304, 'Lo'; 5024, 'Lo'; 6158, 'Zs'};
for k = 1:size(cases, 1)
  c = unicodeclass(char(cases{k, 1}));
  assert(strcmp(c, cases{k, 2}), sprintf('%d: %s', cases{k, 1}, c));
end
maps = [376 255 0; 255 376 1; 7840 7841 0; 453 453 1; 453 453 0; 65 97 0; ...
        97 65 1; 4304 4304 1; 256 257 0; 257 256 1; 8544 8544 0];
for k = 1:size(maps, 1)
  if maps(k, 3)
    got = double(upper(char(maps(k, 1))));
  else
    got = double(lower(char(maps(k, 1))));
  end
  assert(got == maps(k, 2), sprintf('%d gives %d', maps(k, 1), got));
end
% The whole Unicode mapping, not the ASCII one, and the shape is kept.
m = upper(char([97 255; 1105 945]));
assert(isequal(double(m), [65 376; 1025 913]) && ischar(m));
assert(isequal(size(lower('')), [0 0]));
check_error('unicodeclass(''ab'');', 'Wrong type');
check_error('unicodeclass(65);', 'Wrong type');
check_error('upper(65);', 'Wrong type');
