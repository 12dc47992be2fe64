% Scalar loops as an application's handlers run them. scripts/bench-app.sh
% calls run_loops from a script in ozm, from an init handler in ozm-app and
% in the window; each line it writes: name, seconds, checksum. The loops run
% once untimed first: the window paints itself for its first tenth of a second
% while the handler's break polls let it, and that is start-up, timed apart.
function run_loops(out)
  time_loops(-1);
  fd = fopen(out, 'w');
  time_loops(fd);
  fclose(fd);
function time_loops(fd)
  tic; s = loop_mtimes(1e7); t = toc; report(fd, 'mtimes', t, s);
  tic; s = loop_mrdivide(1e7); t = toc; report(fd, 'mrdivide', t, s);
  tic; s = loop_mldivide(1e7); t = toc; report(fd, 'mldivide', t, s);
  tic; s = loop_times(1e7); t = toc; report(fd, 'times', t, s);
  tic; s = loop_sqrt(2e6); t = toc; report(fd, 'sqrt', t, s);
  tic; s = loop_plus(2e7); t = toc; report(fd, 'plus', t, s);
function report(fd, name, t, s)
  if fd >= 0
    fprintf(fd, '%s %.6f %.17g\n', name, t, s);
  end
function s = loop_mtimes(n)
  s = 0;
  for k = 1:n
    s = s + k * 0.5;
  end
function s = loop_mrdivide(n)
  s = 0;
  for k = 1:n
    s = s + k / 2;
  end
function s = loop_mldivide(n)
  s = 0;
  for k = 1:n
    s = s + 2 \ k;
  end
function s = loop_times(n)
  s = 0;
  for k = 1:n
    s = s + k .* 0.5;
  end
function s = loop_sqrt(n)
  s = 0;
  for k = 1:n
    s = s + sqrt(k);
  end
function s = loop_plus(n)
  s = 0;
  for k = 1:n
    s = s + k;
  end
