% Line reads in text and binary mode, text-mode writes, and positions.
fd = fopen('lines.txt', 'w');
fwrite(fd, ['a' 13 10 'b' 13 'c']);
fclose(fd);

% Text mode: CR, LF and CR LF each end one line.
fd = fopen('lines.txt', 'rt');
assert(isequal(fgetl(fd), 'a'));
assert(isequal(fgetl(fd), 'b'));
assert(~feof(fd));
assert(isequal(fgetl(fd), 'c'));
assert(feof(fd));
assert(isequal(fgetl(fd), ''));
fclose(fd);
% Binary mode: the LF after a CR ends an empty line.
fd = fopen('lines.txt');
assert(isequal(fgetl(fd), 'a'));
assert(isequal(fgetl(fd), ''));
assert(isequal(fgets(fd), ['b' 10]));
assert(isequal(fgets(fd), 'c'));
assert(isequal(fgets(fd), ''));
% A line of at most max characters.
frewind(fd);
assert(ftell(fd) == 0);
assert(isequal(fgets(fd, 1), 'a'));
fclose(fd);

% Text-mode writes store LF for LF, CR and CR LF, also across calls.
fd = fopen('out.txt', 'wt');
fwrite(fd, ['x' 10 'y' 13]);
fwrite(fd, [10 'z' 13 10]);
fprintf(fd, 'w\n');
fclose(fd);
fd = fopen('out.txt');
assert(isequal(fread(fd)', ['x' 10 'y' 10 'z' 10 'w' 10]));
fclose(fd);
% Binary mode keeps the bytes.
fd = fopen('out.txt', 'w');
fwrite(fd, ['x' 13 10]);
fclose(fd);
fd = fopen('out.txt');
assert(isequal(fread(fd)', ['x' 13 10]));
fclose(fd);

% Positions: seek from the start, the current position and the end.
fd = fopen('pos.bin', 'w');
fwrite(fd, 0:9);
assert(ftell(fd) == 10);
fseek(fd, 2, 'b');
assert(ftell(fd) == 2);
fwrite(fd, 42);
assert(fseek(fd, -1, 'c') == 0);
assert(fread(fd, 1) == 42);
fseek(fd, -3, 'end');
assert(isequal(fread(fd, 3)', [7 8 9]));
assert(feof(fd));
fseek(fd, 0);
assert(ftell(fd) == 0 && ~feof(fd));
frewind(fd);
assert(isequal(fread(fd, 4)', [0 1 42 3]));
assert(fionread(fd) == 6);
fclose(fd);
% Appending starts at the end; "a" never creates.
fd = fopen('pos.bin', 'a');
assert(ftell(fd) == 10);
fwrite(fd, 10);
fclose(fd);
fd = fopen('pos.bin');
assert(isequal(fread(fd)', [0 1 42 3:10]));
fclose(fd);
% "w" empties the file.
fd = fopen('pos.bin', 'w');
fclose(fd);
fd = fopen('pos.bin');
assert(feof(fd));
caught = '';
try
  fread(fd);
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:eof'));
fclose(fd);

% Unknown origins, modes and words.
fd = fopen('pos.bin');
caught = '';
try
  fseek(fd, 0, 'x');
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:unknownOpt'));
caught = '';
try
  fclose('ALL');
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:unknownOpt'));
caught = '';
try
  fopen('pos.bin', 'x');
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:unknownOpt'));
% Reading past the end with a fixed count.
caught = '';
try
  fread(fd, 1);
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:eof'));
fclose('all');
% A closed descriptor belongs to nobody.
caught = '';
try
  ftell(fd);
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:badFileID'));
caught = '';
try
  fread(fd);
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:badFileID'));
