% A file larger than the free data stack read whole with an open count, in
% binary and in text mode, and positions past 2^31 in a sparse file.
chunk = uint8(mod(0:1048575, 251));
fd = fopen('big.bin', 'w');
for k = 1:20
  fwrite(fd, chunk);
end
fclose(fd);
n = 20 * 1048576;
head = uint8(mod(0:299, 251));
tail = uint8(mod(1048276:1048575, 251)); % the end of the last chunk
modes = {'r', 'rt'};
for m = 1:2
  fd = fopen('big.bin', modes{m});
  [d, count] = fread(fd, Inf, '*uint8');
  fclose(fd);
  assert(count == n && numel(d) == n);
  if m == 2
    % Text mode reads each CR as LF.
    head(head == 13) = 10;
    tail(tail == 13) = 10;
  end
  assert(isequal(d(1:300), head'));
  assert(isequal(d(n - 299:n), tail'));
end

% A sparse file past 3 GiB: positions beyond 2^31 - 1 are reached and told.
fd = fopen('sparse.bin', 'w');
fseek(fd, 2147483647, 'b');
fseek(fd, 1073741824, 'c');
fwrite(fd, 1);
n = 2147483647 + 1073741824 + 1;
assert(ftell(fd) == n);
fseek(fd, 0, 'e');
assert(ftell(fd) == n && feof(fd));
fseek(fd, -n, 'c');
assert(ftell(fd) == 0 && ~feof(fd));
fseek(fd, uint32(3e9));
assert(ftell(fd) == 3e9 && fionread(fd) == n - 3e9);
% Offsets must be integers of the int64 range.
bad = {2^63, -2^64, 1.5, NaN, uint64(2^63)};
for k = 1:numel(bad)
  caught = '';
  try
    fseek(fd, bad{k}, 'b');
  catch err
    caught = err.identifier;
  end
  assert(strcmp(caught, 'OZM:nonIntArg'), sprintf('case %d', k));
end
assert(fseek(fd, -1, 'b') == -1 && ftell(fd) == 3e9);
fclose(fd);
fd = fopen('sparse.bin', 'w'); % leaves no large file behind
fclose(fd);
