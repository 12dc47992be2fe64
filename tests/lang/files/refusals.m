% What fopen refuses (-1, or an error when all slots are taken) and the
% write failures that are reported, never lost.
assert(fopen('missing.txt') == -1);
assert(fopen('missing.txt', 'r') == -1);
assert(fopen('missing.txt', 'a') == -1);
assert(fopen('') == -1);
assert(fopen('no_folder/x.txt', 'w') == -1);
assert(fopen('.') == -1); % a directory
assert(fopen('.', 'w') == -1);
fd = fopen('plain.txt', 'w');
assert(fd >= 1024);
fclose(fd);
assert(fopen('plain.txt/x.txt', 'w') == -1); % a path through a file
% Names with a NUL unit or a high surrogate without its low one name no
% file at all, not the file named without them.
assert(fopen(['plain.txt' 0 'x']) == -1);
assert(fopen(['x' char(55296) '.txt'], 'w') == -1);
assert(fopen(['plain.txt' char(55296)]) == -1);

% A name beyond ASCII is stored as UTF-8 and found again.
name = ['caf' char(233) '_' char(8364) '.txt'];
fd = fopen(name, 'w');
assert(fd > 0);
fwrite(fd, 'ok');
fclose(fd);
fd = fopen(name);
assert(isequal(fread(fd, Inf, '*char'), 'ok'));
fclose(fd);

% Sharing: readers share a file, a writer excludes everyone.
r1 = fopen('plain.txt');
r2 = fopen('plain.txt');
assert(r1 > 0 && r2 > 0);
assert(fopen('plain.txt', 'w') == -1);
assert(fopen('plain.txt', 'a') == -1);
fclose(r1);
fclose(r2);
w = fopen('plain.txt', 'w');
assert(fopen('plain.txt') == -1);
fclose(w);

% Writing to a descriptor opened for reading.
fd = fopen('plain.txt');
caught = '';
try
  fwrite(fd, 1);
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:ioErr'));
fclose(fd);

% The 33rd open file, and a freed slot used again.
fds = zeros(1, 32);
for k = 1:32
  fds(k) = fopen(sprintf('f%d.txt', k), 'w');
  assert(fds(k) == fds(1) + k - 1);
end
caught = '';
try
  fopen('one_more.txt', 'w');
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:tooManyOpenFiles'));
fclose(fds(1));
assert(fopen('one_more.txt', 'w') == fds(1));
fclose('all');

% A device that is always full: a large write fails at once, a small one
% when it is flushed or closed.
fd = fopen('/dev/full', 'w');
assert(fd > 0);
caught = '';
try
  fwrite(fd, zeros(1, 200000));
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:ioErr'));
fwrite(fd, 1);
caught = '';
try
  fclose(fd);
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:ioErr'));

% Sandboxed code may not open files.
caught = '';
try
  sandbox('fopen(''plain.txt'')');
catch err
  caught = err.message;
end
assert(strcmp(caught, 'Security violation'));
