function y = fails_late(x)
  % x itself, an error 'late:fail' beyond 0.7: at a later call of an
  % integration over [0 1].
  if x > 0.7
    error('late:fail', 'late');
  end
  y = x;
