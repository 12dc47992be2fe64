function check_positive(x)
  if x <= 0
    error('myapp:notPositive', 'value %g is not positive', x);
  end
endfunction
check_positive(3);
check_positive(-2);
