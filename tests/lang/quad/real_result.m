% integral's result is complex only when its imaginary part is not 0.
disp(integral(@(x) 1, 0, 1i))
disp(integral(@(x) 2*x, 0, 1))
disp(integral(@(x) 1i*x - 1i*x + x, 0, 1))
