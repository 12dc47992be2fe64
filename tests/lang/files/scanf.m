% sscanf: conversions, widths, suppression, the format applied again, and
% the results as a column of numbers or a character row; fscanf reads one
% line at a time.
[r, count, pos] = sscanf('3 4 5', '%d');
assert(isequal(r, [3; 4; 5]) && count == 3 && pos == 5);
assert(isequal(sscanf('12abc', '%d%s'), [12; 97; 98; 99]));
t = sscanf('abc', '%s');
assert(ischar(t) && isequal(t, 'abc'));
assert(sscanf('0x1F', '%i') == 31);
assert(sscanf('017', '%i') == 15);
assert(sscanf('0b101', '%i') == 5);
assert(sscanf('-0x10', '%i') == -16);
assert(isequal(sscanf('1,2', '%d,%d'), [1; 2]));
assert(isequal(sscanf('1;2', '%d,%d'), 1));
[r, count] = sscanf('abc', '%*s');
assert(isempty(r) && count == 1);
assert(isequal(sscanf('12345', '%2d'), [12; 34; 5]));
assert(isequal(sscanf('17 ff', '%o %x'), [15; 255]));
t = sscanf('a b', '%c');
assert(ischar(t) && isequal(t, 'a b'));
assert(isequal(sscanf('50%', '%d%%'), 50));
assert(isequal(sscanf('-2.5e1 +.5 3.', '%f'), [-25; 0.5; 3]));
assert(isequal(sscanf('1e', '%f'), 1));
% An unknown conversion letter stops scanning.
[r, count] = sscanf('1 2', '%d %q');
assert(isequal(r, 1) && count == 1);

% Formats that consume nothing end instead of repeating forever.
[r, count, pos] = sscanf('abc', ' ');
assert(isempty(r) && count == 0 && pos == 0);
[r, count] = sscanf('abc', '%0s');
assert(isempty(r) && count == 1);
assert(isempty(sscanf('abc', char(9))));
assert(isempty(sscanf('abc', '')));

% Numbers equal the literals of the same text.
assert(sscanf('0.1', '%f') == 0.1);
assert(sscanf('0.3', '%g') == 0.3);
assert(sscanf('1e308', '%e') == 1e308);
assert(sscanf('1e-320', '%f') == 1e-320);
assert(sscanf('123456789012345678901234567890', '%d') == 123456789012345678901234567890);
assert(sscanf('1e400', '%f') == Inf);
assert(sscanf('1e-400', '%f') == 0);
% Long texts are read whole: no digit and no exponent is cut.
z = char(48 * ones(1, 900));
assert(sscanf(['0.' z '1e905'], '%f') == 1e4);
assert(sscanf(['1' z 'e-900'], '%g') == 1);
assert(sscanf(['1' z], '%d') == Inf);
assert(sscanf('1e0000000000000000001', '%f') == 10);

% fscanf: one line per call.
fd = fopen('nums.txt', 'w');
fprintf(fd, '1 2 3\n4.5,6\nword\n');
fclose(fd);
fd = fopen('nums.txt', 'r');
[r, count] = fscanf(fd, '%d');
assert(isequal(r, [1; 2; 3]) && count == 3);
assert(isequal(fscanf(fd, '%f,'), [4.5; 6]));
assert(isequal(fscanf(fd, '%s'), 'word'));
[r, count] = fscanf(fd, '%d');
assert(isempty(r) && count == 0);
fclose(fd);
