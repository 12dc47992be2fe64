% A file left open is closed when ozm ends; data that cannot be written then
% makes the run fail.
fd = fopen('/dev/full', 'w');
assert(fd > 0);
fwrite(fd, 'lost unless reported');
