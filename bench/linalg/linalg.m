% A*B and A\B, [V, D] = eig(A) and [U, S, V] = svd(A) for n = 200 to 1000
% in steps of 200, the matrices of bench/linalg/linalg_direct.cpp; runs in
% ozm and in Octave. Prints two lines per order, "n mtimes_ms mldivide_ms"
% and "eig n eig_ms svd_ms" (medians of `runs` runs), and checks the
% residuals untimed: "check n ok".
runs = 5;
for n = 200:200:1000
  I = (1:n)' * ones(1, n);
  J = ones(n, 1) * (1:n);
  A = mod(7 * I.^2 + 13 * J.^2 + 3 * I .* J + 17, 1009) / 1009 - 0.5;
  K = (I - 1) * n + J;
  B = mod(31 * K.^2 + 7 * K, 10007) / 10007 - 0.5;
  tp = zeros(1, runs);
  ts = zeros(1, runs);
  for r = 1:runs
    tic;
    C = A * B;
    tp(r) = toc;
    tic;
    X = A \ B;
    ts(r) = toc;
  end
  tp = sort(tp);
  ts = sort(ts);
  fprintf('%d %.3f %.3f\n', n, 1000 * tp((runs + 1) / 2), 1000 * ts((runs + 1) / 2));
  te = zeros(1, runs);
  tv = zeros(1, runs);
  for r = 1:runs
    tic;
    [V, D] = eig(A);
    te(r) = toc;
    tic;
    [U, S, W] = svd(A);
    tv(r) = toc;
  end
  te = sort(te);
  tv = sort(tv);
  fprintf('eig %d %.3f %.3f\n', n, 1000 * te((runs + 1) / 2), 1000 * tv((runs + 1) / 2));
  ok = max(max(abs(A * X - B))) < 1e-8 * max(max(abs(B))) && abs(C(1, 1) - A(1, :) * B(:, 1)) < 1e-9;
  ok = ok && max(max(abs(A * V - V * D))) < 1e-8 * n && max(max(abs(U * S * W' - A))) < 1e-8 * n;
  fprintf('check %d %d\n', n, ok);
end
