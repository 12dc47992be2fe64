% dumpvar without an output writes to a descriptor: text through the output
% character set, a name with ";" and a line end.
s.a = [1, 2];
s.b = ['caf' char(233)];
dumpvar('s', s)
dumpvar('t', {1, 'x'}, fd=1);
dumpvar(1, 'u', 0.5);
dumpvar(7);
fprintf('\n');
