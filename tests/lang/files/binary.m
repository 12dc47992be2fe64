% fwrite and fread round trips in every precision and byte order, the
% byte orders themselves through bwrite and sread, and the edge cases of
% sizes and classes.
names = {'int8', 'int16', 'int32', 'int64', 'uint8', 'uint16', 'uint32', 'uint64', ...
         'char', 'uchar', 'single', 'double'};
classes = {'int8', 'int16', 'int32', 'int64', 'uint8', 'uint16', 'uint32', 'uint64', ...
           'char', 'char', 'single', 'double'};
suffixes = {'', ';l', ';b'};
for k = 1:numel(names)
  if k >= 11
    v = [-1.5 0 0.25 1e10 -3];
  elseif strcmp(names{k}(1), 'u')
    v = [0 1 100 200 255];
  else
    v = [-100 -1 0 1 100];
  end
  for s = 1:3
    p = [names{k} suffixes{s}];
    fd = fopen('data.bin', 'w');
    assert(fwrite(fd, v, p) == numel(v));
    fclose(fd);
    fd = fopen('data.bin');
    [r, count] = fread(fd, Inf, p);
    assert(isequal(r, v') && count == numel(v) && strcmp(class(r), 'double'));
    frewind(fd);
    kept = fread(fd, [Inf 1], ['*' p]);
    assert(strcmp(class(kept), classes{k}));
    if k == 9
      assert(isequal(double(kept), mod(v, 256)')); % characters are the bytes
    else
      assert(isequal(double(kept), v'));
    end
    fclose(fd);
    % The bytes of one order read back in the same order.
    assert(isequal(sread(bwrite(v, p), Inf, p), v'));
  end
end

% Byte orders: little-endian plain and ";l", big-endian ";b".
assert(isequal(bwrite(258, 'uint16'), uint8([2 1])));
assert(isequal(bwrite(258, 'uint16;l'), uint8([2 1])));
assert(isequal(bwrite(258, 'uint16;b'), uint8([1 2])));
assert(isequal(bwrite(-2, 'int32;b'), uint8([255 255 255 254])));
assert(isequal(bwrite(1, 'single;b'), uint8([63 128 0 0])));
assert(isequal(bwrite(1, 'double;b'), uint8([63 240 0 0 0 0 0 0])));
assert(isequal(bwrite(1, 'int64;b'), uint8([0 0 0 0 0 0 0 1])));
assert(isequal(bwrite([1 256], 'int16;b'), uint8([0 1 1 0])));
assert(isequal(bwrite([1 256]), uint8([1 0]))); % 256 wraps to 0
assert(isequal(bwrite(-1, 'uint8'), uint8(255)));
assert(isequal(sread(uint8([1 2]), 1, 'uint16;b'), 258));
assert(isequal(sread('AB', Inf, '*char'), 'AB'));
assert(strcmp(class(bwrite([1 2])), 'uint8'));
e = bwrite([]);
assert(strcmp(class(e), 'uint8') && isempty(e));
assert(isequal(swrite([65 66 67]), 'ABC'));
assert(isequal(swrite(16706, 'uint16;b'), 'AB'));

% Ten bytes read as [3 4]: two whole rows, the rest dropped.
fd = fopen('ten.bin', 'w');
fwrite(fd, 1:10);
fclose(fd);
fd = fopen('ten.bin');
[r, count] = fread(fd, [3 4], 'uint8');
assert(isequal(r, [1 2 3 4; 5 6 7 8]) && count == 8);
fclose(fd);
% "*char" gives a character row of the bytes, "char" their codes in a column.
fd = fopen('ab.bin', 'w');
fwrite(fd, 'abc');
fclose(fd);
fd = fopen('ab.bin');
t = fread(fd, Inf, '*char');
assert(ischar(t) && isequal(t, 'abc'));
frewind(fd);
assert(isequal(fread(fd, Inf, 'char'), [97; 98; 99]));
frewind(fd);
assert(isequal(fread(fd, 2), [97; 98]));
assert(isequal(fread(fd), 99));
fclose(fd);
% The big-endian reading of two 16-bit words.
fd = fopen('ab.bin', 'w');
fwrite(fd, [1 256], 'int16;b');
fclose(fd);
fd = fopen('ab.bin');
assert(isequal(fread(fd, Inf, 'uint8'), [0; 1; 1; 0]));
frewind(fd);
assert(isequal(fread(fd, Inf, 'int16;b'), [1; 256]));
% A size of no elements reads nothing.
[r, count] = fread(fd, 0);
assert(isempty(r) && count == 0);
% 30000 x 30000 doubles are 7.2e9 bytes: more than any block holds.
caught = '';
try
  fread(fd, [30000 30000], 'double');
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:objTooLarge'));
fclose(fd);

% Unknown precisions and over-long names.
caught = '';
try
  bwrite(1, 'int17');
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:unknownOpt'));
caught = '';
try
  bwrite(1, 'uint16;bbbbbb');
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:objTooLarge'));
caught = '';
try
  sread('ab', [1 2 3]);
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:badSize'));
