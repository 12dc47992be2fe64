% Control design in ozm and in GNU Octave with the control package: margin,
% c2dm (zero-order hold of a transfer function), care, lyap, dlyap and dare on
% the same data. Prints "op size ms" (the median of `runs` runs of a call,
% or of `reps` calls for the fast ones) and, untimed, "check op size ok".
is_octave = exist('OCTAVE_VERSION') > 0;
if is_octave
  pkg load control
end
runs = 5;
function t = median_ms(times)
  times = sort(times);
  t = 1000 * times((numel(times) + 1) / 2);
endfunction

% margin: the 10th-order system of bench/graphics/response.m (five lightly
% damped pole pairs and a zero pair), and a loop with a crossing at
% 122.7 rad/s. Octave's margin takes a tf.
den = 1;
for w = [0.3 1 3 10 30]
  den = conv(den, [1 0.2 * w w^2]);
end
loops = {{[1 1 100] * 10, den}, {1e7, [1 600 5e4 0]}};
reps = 20;
for k = 1:numel(loops)
  num = loops{k}{1};
  d = loops{k}{2};
  if is_octave
    sys = tf(num, d);
  end
  t = zeros(1, runs);
  for r = 1:runs
    tic;
    for i = 1:reps
      if is_octave
        [gm, pm, wgm, wpm] = margin(sys);
      else
        [gm, pm, wgm, wpm] = margin(num, d);
      end
    end
    t(r) = toc / reps;
  end
  fprintf('margin %d %.4f\n', numel(d) - 1, median_ms(t));
  if is_octave
    pm = pm * pi / 180;
  end
  if k == 2
    fprintf('check margin %d %d\n', numel(d) - 1, abs(pm - 0.44313601244497452) < 1e-8);
  end
end

% c2dm: an 8th-order Butterworth filter at T = 0.2 (Octave: c2d of a tf).
butter = [1.0, 5.125830895483013, 13.13707118454409, 21.846150969207628, 25.688355931461274, ...
          21.846150969207628, 13.13707118454409, 5.125830895483013, 1.0];
t = zeros(1, runs);
for r = 1:runs
  tic;
  for i = 1:reps
    if is_octave
      [nd, dd] = tfdata(c2d(tf(1, butter), 0.2), 'v');
    else
      [nd, dd] = c2dm(1, butter, 0.2);
    end
  end
  t(r) = toc / reps;
end
fprintf('c2dm 8 %.4f\n', median_ms(t));
fprintf('check c2dm 8 %d\n', abs(nd(end - 7) / 5.6619569863543235822e-11 - 1) < 1e-8);

% care, lyap, dlyap and dare: A - I with A from the matrices of bench/linalg
% (scaled by 0.2), ten inputs, Q = I.
for n = [50 200]
  I = (1:n)' * ones(1, n);
  J = ones(n, 1) * (1:n);
  A = (mod(7 * I.^2 + 13 * J.^2 + 3 * I .* J + 17, 1009) / 1009 - 0.5) * 0.2 - eye(n);
  m = 10;
  B = mod(31 * ((1:n)' * ones(1, m)).^2 + 7 * (ones(n, 1) * (1:m)) + 3, 101) / 101 - 0.5;
  Q = eye(n);
  tc = zeros(1, runs);
  tl = zeros(1, runs);
  td = zeros(1, runs);
  tr = zeros(1, runs);
  Ad = A / 2 + 0.5 * eye(n);
  for r = 1:runs
    tic;
    X = care(A, B, Q, eye(m));
    tc(r) = toc;
    tic;
    Y = lyap(A, Q);
    tl(r) = toc;
    tic;
    Z = dlyap(Ad, Q);
    td(r) = toc;
    tic;
    W = dare(Ad, B, Q, eye(m));
    tr(r) = toc;
  end
  fprintf('care %d %.3f\n', n, median_ms(tc));
  fprintf('lyap %d %.3f\n', n, median_ms(tl));
  fprintf('dlyap %d %.3f\n', n, median_ms(td));
  fprintf('dare %d %.3f\n', n, median_ms(tr));
  res = norm(A' * X + X * A - X * (B * B') * X + Q, 1) / (2 * norm(A' * X, 1) + norm(X * (B * B') * X, 1) + 1);
  fprintf('check care %d %d\n', n, res < 1e-12);
  fprintf('check lyap %d %d\n', n, norm(A * Y + Y * A' + Q, 1) / (2 * norm(A, 1) * norm(Y, 1)) < 1e-13);
  G = (eye(m) + B' * W * B) \ (B' * W * Ad);
  fprintf('check dare %d %d\n', n, norm(Ad' * W * Ad - W - Ad' * W * B * G + Q, 1) / (norm(Ad, 1)^2 * norm(W, 1)) < 1e-13);
  fprintf('check dlyap %d %d\n', n, norm(Ad * Z * Ad' - Z + Q, 1) / (norm(Ad, 1)^2 * norm(Z, 1)) < 1e-13);
end
