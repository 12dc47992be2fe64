% ode45 on the van der Pol oscillator (mu = 1) over [0 20] at tight
% tolerances: the cost of the solver's steps and of the calls of f.
1;
vdp = @(t, y) [y(2); (1 - y(1)^2) * y(2) - y(1)];
opts = odeset('RelTol', 1e-8, 'AbsTol', 1e-10);
tic;
[t, y] = ode45(vdp, [0 20], [2; 0], opts);
elapsed = toc;
fprintf('check %.4f %.4f\n', y(end, 1), y(end, 2));
fprintf('time %.6f\n', elapsed);
fprintf('steps %d\n', numel(t));
